#include "assets/picture_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stream_probe.h"
#include "tools/pcx_encoder.h"

namespace {

constexpr int32_t kSentinel = -7;  // Destination value no decoded pixel can have
constexpr int kSlack = 8;          // Destination entries past the picture, to catch overruns

std::string Show(const std::vector<int32_t>& values) {
  std::ostringstream out;
  for (const int32_t v : values) out << v << ' ';
  return out.str();
}

// A file: the header of a headerWidth x headerHeight picture, the pixel bytes, the trailer.
std::vector<uint8_t> File(const std::vector<uint8_t>& pixelBytes, int headerWidth, int headerHeight) {
  std::vector<uint8_t> file = EncodePcxHeader(headerWidth, headerHeight);
  file.insert(file.end(), pixelBytes.begin(), pixelBytes.end());
  const std::vector<uint8_t> trailer = EncodePcxTrailer();
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

struct Decoded {
  std::vector<int32_t> pixels;  // The picture and the slack after it
  StreamProbe probe;
};

Decoded Decode(const std::vector<uint8_t>& file, int32_t width, int32_t height, int32_t room) {
  Decoded d{std::vector<int32_t>(room + kSlack, kSentinel), StreamProbe(file.data(), static_cast<int32_t>(file.size()))};
  // The decoder must rewind the stream itself.
  d.probe.position = static_cast<int32_t>(file.size()) / 2;
  DecodePicture(&d.probe, width, height, d.pixels.data());
  return d;
}

struct Case {
  const char* name;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> bytes;     // Encoded pixel bytes after the header
  std::vector<int32_t> expected;  // The destination after decoding, slack excluded
  int consumed;                   // Pixel bytes the decoder reads; the rest stay unread
  bool cutShort = false;          // The file ends with its pixel bytes: no trailer follows
};

void CheckCase(const Case& c, const std::vector<uint8_t>& file) {
  const int32_t room = static_cast<int32_t>(c.expected.size());
  Decoded d = Decode(file, c.width, c.height, room);
  const std::vector<int32_t> got(d.pixels.begin(), d.pixels.begin() + room);
  const std::string where = std::string(c.name) + " (" + std::to_string(c.width) + " x " + std::to_string(c.height) + ")";
  EXPECT_EQ(got, c.expected) << where << "\n  expected " << Show(c.expected) << "\n  got      " << Show(got);
  for (int k = 0; k < kSlack; ++k) EXPECT_EQ(d.pixels[room + k], kSentinel) << where << ": wrote past the picture";
  EXPECT_EQ(d.probe.position, kPcxHeaderBytes + c.consumed) << where;
  EXPECT_EQ(d.probe.closes, 1) << where;
}

TEST(PictureDecoderTest, ExpandsLiteralsAndRuns) {
  const int32_t S = kSentinel;
  const Case cases[] = {
      {"literals, a run and an empty run", 5, 1, {5, 195, 7, 192, 9, 191}, {5, 7, 7, 7, 191}, 6},
      {"a value above 191 comes as a run of one", 2, 1, {193, 192, 193, 255}, {192, 255}, 4},
      {"runs go on across rows", 2, 3, {196, 4, 1, 2}, {4, 4, 4, 4, 1, 2}, 4},
      {"a run of 63 fills a 10-pixel picture and ends decoding", 10, 1, {255, 9, 1, 2},
       std::vector<int32_t>(10, 9), 2},
      {"a run past the last pixel is cut there", 2, 2, {1, 2, 200, 8, 3}, {1, 2, 8, 8}, 4},
      {"a width of 0 decodes nothing", 0, 5, {1, 2, 3}, {S, S, S}, 0},
      {"a height of 0 decodes nothing", 5, 0, {1, 2, 3}, {S, S, S}, 0},
      {"a negative total decodes nothing", -3, 2, {1, 2, 3}, {S, S, S}, 0},
      {"two negative sides make a positive total", -2, -1, {1, 2, 3}, {1, 2, S}, 2},
      {"a total beyond 32 bits decodes nothing", 100000, 50000, {1, 2, 3}, {S, S, S}, 0},
      // The encoded bytes end early: decoding stops and the rest of the picture is 0.
      {"bytes end among literals", 5, 1, {1, 2}, {1, 2, 0, 0, 0}, 2, true},
      {"bytes end after a run", 6, 1, {195, 4}, {4, 4, 4, 0, 0, 0}, 2, true},
      {"bytes end between a run's count and value", 4, 1, {1, 194}, {1, 0, 0, 0}, 2, true},
      {"bytes end on an empty run", 3, 1, {192, 0, 192}, {0, 0, 0}, 3, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = File(c.bytes, 7, 7);
    if (c.cutShort) file.resize(kPcxHeaderBytes + c.bytes.size());
    CheckCase(c, file);
  }
}

TEST(PictureDecoderTest, ReadsOneByteAtATimeAndStopsAtTheEndOfTheBytes) {
  // Header read, one read per pixel byte, and the end of the bytes seen by one short read.
  const std::vector<uint8_t> bytes = {1, 192, 200, 2};  // The pair 192, 200 yields no pixel
  std::vector<uint8_t> file = EncodePcxHeader(8, 1);
  file.insert(file.end(), bytes.begin(), bytes.end());
  Decoded d = Decode(file, 8, 1, 8);
  EXPECT_EQ(d.probe.seeks, 1);
  EXPECT_EQ(d.probe.reads, 1 + static_cast<int>(bytes.size()) + 1);
  EXPECT_EQ(d.probe.shortReads, 1);
  EXPECT_EQ(d.probe.closes, 1);
  EXPECT_EQ(std::vector<int32_t>(d.pixels.begin(), d.pixels.begin() + 8), (std::vector<int32_t>{1, 2, 0, 0, 0, 0, 0, 0}));

  // A complete file is read up to its last pixel byte and no further.
  const std::vector<uint8_t> whole = File(bytes, 8, 1);
  Decoded e = Decode(whole, 2, 1, 2);
  EXPECT_EQ(e.probe.reads, 1 + static_cast<int>(bytes.size()));
  EXPECT_EQ(e.probe.shortReads, 0);
}

TEST(PictureDecoderTest, IgnoresTheHeader) {
  const std::vector<uint8_t> bytes = {10, 197, 0, 199, 255, 3};
  const std::vector<int32_t> expected = {10, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 3};
  std::vector<uint8_t> foreign = File(bytes, 7, 2);
  for (int i = 0; i < kPcxHeaderBytes; ++i) foreign[i] = static_cast<uint8_t>(255 - i);
  for (const auto& [name, file] : {std::pair{"matching", File(bytes, 7, 2)}, std::pair{"other size", File(bytes, 300, 1)},
                                   std::pair{"not a header at all", foreign}}) {
    Decoded d = Decode(file, 7, 2, 14);
    EXPECT_EQ(std::vector<int32_t>(d.pixels.begin(), d.pixels.begin() + 14), expected) << name;
  }
}

TEST(PictureDecoderTest, DecodesWhatTheEncoderWrites) {
  constexpr int kWidth = 97, kHeight = 41;
  std::mt19937 random(6);
  std::vector<uint8_t> picture(kWidth * kHeight);
  // Runs of every length up to past 63, values over the whole byte range, single pixels between.
  for (size_t i = 0; i < picture.size();) {
    const uint8_t value = static_cast<uint8_t>(random() % 256);
    const size_t run = random() % 3 == 0 ? 1 + random() % 90 : 1;
    for (size_t k = 0; k < run && i < picture.size(); ++k) picture[i++] = value;
  }
  const std::vector<uint8_t> file = EncodePcx(picture.data(), kWidth, kHeight);
  Decoded d = Decode(file, kWidth, kHeight, kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    ASSERT_EQ(d.pixels[i], picture[i]) << "pixel (" << i % kWidth << ", " << i / kWidth << ")";
  }
  EXPECT_EQ(d.probe.position, static_cast<int32_t>(file.size()) - kPcxTrailerBytes);
}

}  // namespace
