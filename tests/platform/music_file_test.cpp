#include "platform/common/music_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio_library.h"

static std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

static void WriteBytes(const std::string& path, const std::vector<char>& bytes, size_t count) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(std::min(count, bytes.size())));
}

// Reads an opened file to its end in small blocks; the count of frames read, or -1 when it does not end.
static long ReadToEnd(MusicFile& music, std::vector<float>* samples = nullptr) {
  std::vector<float> block(500 * music.Channels());
  long total = 0;
  for (int reads = 0; reads < 100000; ++reads) {
    const long got = music.Read(block.data(), 500);
    if (got == 0) return total;
    for (float value : block) {
      if (!std::isfinite(value)) return -2;
    }
    if (samples != nullptr) samples->insert(samples->end(), block.begin(), block.begin() + got * music.Channels());
    total += got;
  }
  return -1;
}

class MusicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    stereo48k = folder + "/stereo48k.ogg";
    ASSERT_TRUE(WriteOggVorbis(stereo48k, 48000, 2, SineFrames(48000, 2, 30000, 1875.0, 0.5, {0, 1})));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
  std::string stereo48k;
};

TEST_F(MusicFileTest, ReadsTheWholeSignalAtItsOwnRateAndChannels) {
  int error = -1;
  auto music = MusicFile::Open(stereo48k.c_str(), error);
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(error, kAudioOk);
  EXPECT_EQ(music->SampleRate(), 48000);
  EXPECT_EQ(music->Channels(), 2);
  EXPECT_EQ(music->LengthFrames(), 30000);

  std::vector<float> samples;
  ASSERT_EQ(ReadToEnd(*music, &samples), 30000);
  // Frame 1000 lies on the sine (period 25.6 frames); lossy coding keeps it close.
  const double expected = 0.5 * std::sin(2.0 * 3.141592653589793 * 1875.0 * 1000 / 48000);
  EXPECT_NEAR(samples[2 * 1000], expected, 0.02);
  EXPECT_NEAR(samples[2 * 1000 + 1], expected, 0.02);
}

TEST_F(MusicFileTest, SeeksWithinTheFileOnly) {
  int error = -1;
  auto music = MusicFile::Open(stereo48k.c_str(), error);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->Seek(20000));
  EXPECT_EQ(ReadToEnd(*music), 10000);
  EXPECT_TRUE(music->Seek(0));
  EXPECT_EQ(ReadToEnd(*music), 30000);
  EXPECT_FALSE(music->Seek(-1));
  EXPECT_FALSE(music->Seek(30000));
}

struct BadFile {
  const char* what;
  std::string path;
  int expectedCode;
};

TEST_F(MusicFileTest, RefusesWhatIsNotOggVorbisWithItsErrorCode) {
  const std::vector<char> good = ReadBytes(stereo48k);
  std::vector<char> noise(5000);
  std::mt19937 random(7);
  for (char& byte : noise) byte = static_cast<char>(random());

  WriteBytes(folder + "/empty.ogg", good, 0);
  WriteBytes(folder + "/noise.ogg", noise, noise.size());
  WriteBytes(folder + "/headless.ogg", good, 60);
  WriteBytes(folder + "/capture-pattern-only.ogg", good, 4);
  mkdir((folder + "/folder.ogg").c_str(), 0755);
  ASSERT_TRUE(WriteOggOtherCodec(folder + "/other-codec.ogg"));

  const BadFile cases[] = {
      {"missing file", folder + "/missing.ogg", kAudioErrorFileOpen},
      {"directory", folder + "/folder.ogg", kAudioErrorFileOpen},
      {"empty file", folder + "/empty.ogg", kAudioErrorFileFormat},
      {"random bytes", folder + "/noise.ogg", kAudioErrorFileFormat},
      {"cut inside the headers", folder + "/headless.ogg", kAudioErrorFileFormat},
      {"only the capture pattern", folder + "/capture-pattern-only.ogg", kAudioErrorFileFormat},
      {"Ogg of another codec", folder + "/other-codec.ogg", kAudioErrorFileFormat},
  };
  for (const BadFile& bad : cases) {
    int error = kAudioOk;
    auto music = MusicFile::Open(bad.path.c_str(), error);
    EXPECT_EQ(music, nullptr) << bad.what;
    EXPECT_EQ(error, bad.expectedCode) << bad.what << ": code " << error << ", expected " << bad.expectedCode;
  }
}

// Damaged audio pages: whatever opens must read to an end with finite samples.
TEST_F(MusicFileTest, DamagedFilesNeverHangOrCrash) {
  const std::vector<char> good = ReadBytes(stereo48k);
  std::mt19937 random(11);
  const std::string path = folder + "/damaged.ogg";
  for (int round = 0; round < 40; ++round) {
    std::vector<char> bytes = good;
    size_t keep = bytes.size();
    if (round % 4 == 3) keep = 200 + random() % (bytes.size() - 200);  // Cut short
    for (int flips = 0; flips < 1 + round % 20; ++flips) bytes[random() % bytes.size()] = static_cast<char>(random());
    WriteBytes(path, bytes, keep);

    int error = kAudioOk;
    auto music = MusicFile::Open(path.c_str(), error);
    if (music == nullptr) {
      EXPECT_NE(error, kAudioOk) << "round " << round;
      continue;
    }
    EXPECT_GE(ReadToEnd(*music), 0) << "round " << round << ": no end, or a sample that is not a number";
  }
}

// Two Vorbis files one after the other form a chained file; its links may differ.
TEST_F(MusicFileTest, ChainedLinksWithMoreChannelsKeepTheFirstLinksLayout) {
  const std::string mono = folder + "/mono.ogg", three = folder + "/three.ogg", chained = folder + "/chained.ogg";
  ASSERT_TRUE(WriteOggVorbis(mono, 48000, 1, SineFrames(48000, 1, 8000, 1000.0, 0.5, {0}), 1));
  ASSERT_TRUE(WriteOggVorbis(three, 48000, 3, SineFrames(48000, 3, 8000, 1000.0, 0.5, {0, 1, 2}), 2));
  std::vector<char> bytes = ReadBytes(mono);
  const std::vector<char> second = ReadBytes(three);
  bytes.insert(bytes.end(), second.begin(), second.end());
  WriteBytes(chained, bytes, bytes.size());

  int error = -1;
  auto music = MusicFile::Open(chained.c_str(), error);
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->Channels(), 1);
  EXPECT_EQ(music->LengthFrames(), 16000);
  // libvorbisfile may end a seekable file at its first link; either way each frame
  // read holds exactly one sample.
  std::vector<float> samples;
  const long frames = ReadToEnd(*music, &samples);
  EXPECT_GE(frames, 8000);
  EXPECT_LE(frames, 16000);
  EXPECT_EQ(samples.size(), static_cast<size_t>(frames));
}
