/*
 * Checks the embedded pictures in two ways: each must decode to the size listed in kFiles, and
 * each must equal its .pcx file under KIRA_DATA_DIR byte for byte. Both tests use one index for
 * kFiles and EmbeddedPicture, so the table must keep the order of the embedded files. The first
 * test compares header and trailer with the encoder's output and lets StreamProbe record how
 * DecodePicture consumes the file.
 */
#include "assets/embedded_pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/picture_decoder.h"
#include "stream_probe.h"
#include "tools/pcx_encoder.h"

namespace {

struct Expected {
  const char* name;
  int32_t width;
  int32_t height;
};

constexpr Expected kFiles[kEmbeddedPictureCount] = {
    {"text", 1024, 7161},     {"background", 1024, 768}, {"flash0", 1024, 768}, {"flash1", 1024, 768},
    {"flash2", 1024, 768},    {"flash3", 1024, 768},     {"flash4", 1024, 768}, {"flash5", 1024, 768},
    {"flash6", 1024, 768},    {"flash7", 1024, 768},     {"flash8", 1024, 768},
};

// Every file is a whole greyscale PCX file whose encoded pixels make exactly its picture:
// decoding reads no byte of the trailer and never runs out of bytes.
TEST(EmbeddedPicturesTest, EveryFileDecodesToItsSizeWithItsTrailerIntact) {
  const std::vector<uint8_t> trailer = EncodePcxTrailer();
  for (int i = 0; i < kEmbeddedPictureCount; ++i) {
    const Expected& e = kFiles[i];
    const EmbeddedFile file = EmbeddedPicture(i);
    ASSERT_NE(file.bytes, nullptr) << e.name;
    // The ranges below step back from the end by the trailer's size, so a shorter file must stop
    // the test here.
    ASSERT_GT(file.length, kPcxHeaderBytes + kPcxTrailerBytes) << e.name;

    EXPECT_EQ(std::vector<uint8_t>(file.bytes, file.bytes + kPcxHeaderBytes), EncodePcxHeader(e.width, e.height))
        << e.name << ": header";
    EXPECT_EQ(std::vector<uint8_t>(file.bytes + file.length - kPcxTrailerBytes, file.bytes + file.length), trailer)
        << e.name << ": trailer";

    StreamProbe probe(file.bytes, file.length);
    std::vector<int32_t> pixels(static_cast<size_t>(e.width) * e.height, -1);
    DecodePicture(&probe, e.width, e.height, pixels.data());
    EXPECT_EQ(probe.shortReads, 0) << e.name << ": the pixel bytes end before the picture";
    // Together with the short-read check this pins the pixel data from both sides: neither too few
    // bytes nor too many.
    EXPECT_EQ(probe.position, file.length - kPcxTrailerBytes) << e.name << ": pixel bytes left over";
  }
  // The indices just outside 0..kEmbeddedPictureCount - 1 must give null bytes.
  EXPECT_EQ(EmbeddedPicture(kEmbeddedPictureCount).bytes, nullptr);
  EXPECT_EQ(EmbeddedPicture(-1).bytes, nullptr);
}

// The program carries the files of data/ as they are now, not an older build of them.
TEST(EmbeddedPicturesTest, EveryFileIsTheOneInTheDataFolder) {
  for (int i = 0; i < kEmbeddedPictureCount; ++i) {
    const std::string path = std::string(KIRA_DATA_DIR) + "/" + kFiles[i].name + ".pcx";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const EmbeddedFile file = EmbeddedPicture(i);
    EXPECT_TRUE(onDisk == std::vector<uint8_t>(file.bytes, file.bytes + file.length)) << path << " differs from the embedded copy";
  }
}

}  // namespace
