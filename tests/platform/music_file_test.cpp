#include "platform/audio/music_file.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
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

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Address space this process has mapped, from /proc/self/statm; 0 when it cannot be read.
static size_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

// libvorbis writes through allocations it could not make. With the address space used up
// but for some free memory, whatever its amount, reading either works or throws
// std::bad_alloc, never crashes.
TEST_F(MusicFileTest, LittleMemoryLeftEndsInBadAllocNeverInACrash) {
#if !defined(__linux__)
  GTEST_SKIP() << "The address-space limit, fork and /proc are Linux's";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit lets through";
#else
  const std::string longer = folder + "/long.ogg";  // Too long to be decoded whole as it opens
  ASSERT_TRUE(WriteOggVorbis(longer, 44100, 2, SineFrames(44100, 2, 100000, 440.0, 0.5, {0, 1})));
  constexpr size_t kBlock = 4096;                     // Bytes of the allocations that use memory up
  constexpr size_t kMostBlocks = size_t{1} << 20;     // Allocations counted at most
  constexpr int kRead = 0, kOutOfMemory = 3;          // How a child ends
  int read = 0, outOfMemory = 0;
  for (size_t left = 0; left <= (size_t{2} << 20); left += 16 * kBlock) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = kAudioOk;
      const std::unique_ptr<MusicFile> music = MusicFile::Open(longer.c_str(), code);
      std::vector<float> samples(2 * 4096);
      std::vector<void*> blocks(kMostBlocks);
      rlimit limit{};
      if (music == nullptr || getrlimit(RLIMIT_AS, &limit) != 0) _exit(1);
      limit.rlim_cur = MappedBytes() + (size_t{4} << 20);
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(1);
      // Everything the limit lets through is allocated, then left bytes of it given back.
      size_t count = 0;
      while (count < kMostBlocks && (blocks[count] = std::malloc(kBlock)) != nullptr) ++count;
      for (size_t freed = 0; freed < left / kBlock && count > 0; ++freed) std::free(blocks[--count]);
      try {
        for (int reads = 0; reads < 20; ++reads) music->Read(samples.data(), 4096);
      } catch (const std::bad_alloc&) {
        _exit(kOutOfMemory);
      }
      _exit(kRead);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << left << " bytes left: signal " << WTERMSIG(status);
    ASSERT_TRUE(WEXITSTATUS(status) == kRead || WEXITSTATUS(status) == kOutOfMemory) << left << " bytes left";
    (WEXITSTATUS(status) == kRead ? read : outOfMemory) += 1;
  }
  EXPECT_GT(read, 0) << "no amount was enough";
  EXPECT_GT(outOfMemory, 0) << "no amount was too small";
#endif
}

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
  std::filesystem::create_directory(folder + "/folder.ogg");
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
  // Both links are read, from the first; each frame read holds exactly one sample.
  std::vector<float> samples;
  EXPECT_EQ(ReadToEnd(*music, &samples), 16000);
  EXPECT_EQ(samples.size(), 16000u);
}

// Links of different rates: the reader tells each stretch's rate, never hands out frames
// of two rates in one read, and reads every link from the first, in order. Short files
// are decoded whole when they open and long ones as they are read: both are checked.
TEST_F(MusicFileTest, ChainedLinksOfDifferentRatesAreReadAtTheirOwnRates) {
  struct Link {
    int rate;
    long frames;
  };
  const std::vector<std::vector<Link>> files = {
      {{8000, 8000}, {44100, 44100}},                   // Short enough to be held decoded
      {{8000, 8000}, {44100, 44100}, {8000, 4000}},     // Back to the first rate
      {{8000, 30000}, {44100, 50000}, {44100, 10000}},  // Read as it plays; the last two share a rate
  };
  for (const std::vector<Link>& links : files) {
    const std::string chained = folder + "/chained.ogg";
    std::vector<char> bytes;
    std::vector<float> expected;
    std::vector<MusicLink> stretches;
    for (size_t i = 0; i < links.size(); ++i) {
      const std::string one = folder + "/link.ogg";
      ASSERT_TRUE(WriteOggVorbis(one, links[i].rate, 1, SineFrames(links[i].rate, 1, links[i].frames, 500.0 * (i + 1), 0.5, {0}),
                                 static_cast<int>(i + 1)));
      const std::vector<char> link = ReadBytes(one);
      bytes.insert(bytes.end(), link.begin(), link.end());
      int error = 0;
      auto alone = MusicFile::Open(one.c_str(), error);
      ASSERT_NE(alone, nullptr);
      ASSERT_EQ(ReadToEnd(*alone, &expected) >= 0, true);
      if (stretches.empty() || stretches.back().rate != links[i].rate) stretches.push_back({0, links[i].rate});
      stretches.back().frames += links[i].frames;
    }
    WriteBytes(chained, bytes, bytes.size());
    const std::string what = std::to_string(links.size()) + " links, " + std::to_string(expected.size()) + " frames";

    int error = -1;
    auto music = MusicFile::Open(chained.c_str(), error);
    ASSERT_NE(music, nullptr) << what;
    EXPECT_EQ(music->SampleRate(), links.front().rate) << what;
    ASSERT_EQ(music->Links().size(), stretches.size()) << what;
    for (size_t i = 0; i < stretches.size(); ++i) {
      EXPECT_EQ(music->Links()[i].rate, stretches[i].rate) << what << ", stretch " << i;
      EXPECT_EQ(music->Links()[i].frames, stretches[i].frames) << what << ", stretch " << i;
    }
    for (int pass = 0; pass < 2; ++pass) {
      // Reads of 3000 frames cross every boundary; each must stay inside one stretch.
      std::vector<float> samples, block(3000);
      size_t stretch = 0;
      int64_t stretchEnd = stretches[0].frames;
      for (long got; (got = music->Read(block.data(), 3000)) > 0;) {
        const int64_t first = static_cast<int64_t>(samples.size());
        while (first >= stretchEnd && stretch + 1 < stretches.size()) stretchEnd += stretches[++stretch].frames;
        ASSERT_LE(first + got, stretchEnd) << what << ": a read from frame " << first << " crosses a change of rate";
        ASSERT_EQ(music->ReadRate(), stretches[stretch].rate) << what << ", frame " << first;
        samples.insert(samples.end(), block.begin(), block.begin() + got);
      }
      // The same samples as each link decoded on its own, in order.
      EXPECT_EQ(samples, expected) << what << ", pass " << pass;
      ASSERT_TRUE(music->Seek(0)) << what;
    }
    // A seek lands on the very frame, in any link (libvorbisfile's own lands some samples
    // late inside a later link).
    for (int64_t at = 1234; at < static_cast<int64_t>(expected.size()); at += 7919) {
      ASSERT_TRUE(music->Seek(at)) << what;
      std::vector<float> block(64);
      const long got = music->Read(block.data(), 64);
      block.resize(static_cast<size_t>(got));
      EXPECT_EQ(block, std::vector<float>(expected.begin() + at, expected.begin() + at + got)) << what << ", seek to " << at;
    }
  }
}

constexpr int64_t kMaxBytesRead = int64_t{64} << 20;  // Far more than the music, far less than the tails below
constexpr int kFewLinks = 5;  // Links of a chained file that plays, as real ones have

// Bytes this process has read from files so far (Linux's rchar), or 0 where the system
// does not count them.
static int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// Whatever follows the last page (zeros of a preallocated download, 10 GB of them here,
// costing no disk as a sparse file, or bytes that are not Ogg) is not music: the file
// opens without reading through it, keeps its real length, reads to its real end and
// starts again from there. A gap of zeros between two links is crossed. What the process
// reads (on Linux) shows that the tail is not scanned: opening, reading and seeking read
// far less than 64 MB of the 10 GB.
TEST_F(MusicFileTest, WhatFollowsTheLastPageIsNeitherReadNorPlayed) {
  const std::string longer = folder + "/long.ogg";
  ASSERT_TRUE(WriteOggVorbis(longer, 8000, 1, SineFrames(8000, 1, 80000, 440.0, 0.5, {0})));
  std::vector<char> noise(1 << 20);
  std::mt19937 random(5);
  for (char& byte : noise) byte = static_cast<char>(random());
  struct TailCase {
    const char* what;
    std::string music;
    int64_t tailBytes;       // Zeros appended after the music (a sparse file)
    std::vector<char> tail;  // Or these bytes
    bool secondLink;         // The music again after the tail, as a second link
  };
  const TailCase cases[] = {
      {"10 GB of zeros after a short file", stereo48k, int64_t{10} << 30, {}, false},
      {"10 GB of zeros after a long file", longer, int64_t{10} << 30, {}, false},
      {"1 MB of random bytes", stereo48k, 0, noise, false},
      {"100 kB of zeros between two links", stereo48k, 100000, {}, true},  // stereo48k again, as link 2
  };
  for (const TailCase& c : cases) {
    std::vector<char> bytes = ReadBytes(c.music);
    const size_t musicBytes = bytes.size();
    int expectedLength = 0;
    {
      int error = 0;
      expectedLength = static_cast<int>(MusicFile::Open(c.music.c_str(), error)->LengthFrames());
    }
    const std::string path = folder + "/tail.ogg";
    if (c.secondLink) {
      // The same music under another serial number, so that it is a link of its own.
      ASSERT_TRUE(WriteOggVorbis(folder + "/again.ogg", 48000, 2, SineFrames(48000, 2, 30000, 1875.0, 0.5, {0, 1}), 2));
      const std::vector<char> again = ReadBytes(folder + "/again.ogg");
      bytes.resize(musicBytes + static_cast<size_t>(c.tailBytes), 0);
      bytes.insert(bytes.end(), again.begin(), again.end());
      expectedLength *= 2;
      WriteBytes(path, bytes, bytes.size());
    } else {
      bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
      WriteBytes(path, bytes, bytes.size());
      if (c.tailBytes > 0) {
        std::error_code error;
        std::filesystem::resize_file(path, musicBytes + static_cast<uintmax_t>(c.tailBytes), error);
        ASSERT_FALSE(error) << c.what << ": " << error.message();
      }
    }

    const int64_t readBefore = BytesReadSoFar();
    int error = -1;
    auto music = MusicFile::Open(path.c_str(), error);
    ASSERT_NE(music, nullptr) << c.what;
    EXPECT_EQ(music->LengthFrames(), expectedLength) << c.what;
    EXPECT_EQ(ReadToEnd(*music), expectedLength) << c.what;
    ASSERT_TRUE(music->Seek(0)) << c.what;
    EXPECT_EQ(ReadToEnd(*music), expectedLength) << c.what << ", after starting again";
    ASSERT_TRUE(music->Seek(expectedLength - 10)) << c.what;
    EXPECT_EQ(ReadToEnd(*music), 10) << c.what << ", from near the end";
    EXPECT_LT(BytesReadSoFar() - readBefore, kMaxBytesRead) << c.what;
    music.reset();  // An open file cannot be removed on Windows
    std::filesystem::remove(path);
  }
}

// What a file holds cannot make opening it cost more than its size: a run of false
// capture patterns ("OggS" over and over, no page among them) after the music, or in
// place of it, is searched once, not once per pattern; and a chained file of more links
// than any real one has (each costs the decoder its headers and tables) cannot be played.
TEST_F(MusicFileTest, FalsePagesAndEndlessLinksCostNoMoreThanTheFile) {
  std::string patterns;
  for (int i = 0; i < (8 << 20) / 4; ++i) patterns += "OggS";
  const std::vector<char> song = ReadBytes(stereo48k);
  int songLength = 0;
  {
    int error = 0;
    songLength = static_cast<int>(MusicFile::Open(stereo48k.c_str(), error)->LengthFrames());
  }
  std::vector<int> rates(300, 8000);
  std::vector<std::vector<float>> links(rates.size(), SineFrames(8000, 1, 8, 440.0, 0.5, {0}));
  ASSERT_TRUE(WriteChainedOggVorbis(folder + "/300-links.ogg", rates, links));
  rates.resize(kFewLinks);
  links.resize(kFewLinks);
  ASSERT_TRUE(WriteChainedOggVorbis(folder + "/few-links.ogg", rates, links));

  const struct {
    const char* what;
    std::string path;
    std::vector<char> bytes;  // Written to path first, when not empty
    int length;               // Frames it plays, or 0 when it cannot be played
  } cases[] = {
      {"a song, then 8 MB of capture patterns", folder + "/then-patterns.ogg", song, songLength},
      {"8 MB of capture patterns alone", folder + "/patterns.ogg", {}, 0},
      {"300 tiny links", folder + "/300-links.ogg", {}, 0},
      {"a few tiny links", folder + "/few-links.ogg", {}, 8 * kFewLinks},
  };
  for (const auto& c : cases) {
    if (c.path.find("patterns") != std::string::npos) {
      std::vector<char> bytes = c.bytes;
      bytes.insert(bytes.end(), patterns.begin(), patterns.end());
      WriteBytes(c.path, bytes, bytes.size());
    }
    const int64_t readBefore = BytesReadSoFar();
    int error = -1;
    auto music = MusicFile::Open(c.path.c_str(), error);
    if (c.length == 0) {
      EXPECT_EQ(music, nullptr) << c.what;
      EXPECT_EQ(error, kAudioErrorFileFormat) << c.what;
    } else {
      ASSERT_NE(music, nullptr) << c.what;
      EXPECT_EQ(ReadToEnd(*music), c.length) << c.what;
    }
    EXPECT_LT(BytesReadSoFar() - readBefore, kMaxBytesRead) << c.what;
  }
}

// A file of one sample, or a few, is held decoded: reading it again and again from its
// start gives the same samples every time, with no seek in the file. Emptying the file
// right after it opened shows that (on Linux, where an open file can be cut short): a
// reader that went back to the file would find nothing there.
TEST_F(MusicFileTest, AVeryShortFileReadsTheSameOnEveryPass) {
  for (long frames : {1L, 3L, 700L}) {
    const std::string path = folder + "/short.ogg";
    ASSERT_TRUE(WriteOggVorbis(path, 44100, 2, SineFrames(44100, 2, frames, 3000.0, 0.5, {0, 1})));
    std::vector<float> expected;
    {
      int error = -1;
      auto music = MusicFile::Open(path.c_str(), error);
      ASSERT_NE(music, nullptr) << frames << " frames";
      ASSERT_EQ(ReadToEnd(*music, &expected), frames);
    }
    int error = -1;
    auto music = MusicFile::Open(path.c_str(), error);
    ASSERT_NE(music, nullptr) << frames << " frames";
    ASSERT_EQ(music->LengthFrames(), frames);
#ifdef __linux__
    std::filesystem::resize_file(path, 0);
#endif
    for (int pass = 0; pass < 3; ++pass) {
      ASSERT_TRUE(music->Seek(0)) << frames << " frames, pass " << pass;
      std::vector<float> again;
      ASSERT_EQ(ReadToEnd(*music, &again), frames) << frames << " frames, pass " << pass;
      ASSERT_EQ(again, expected) << frames << " frames, pass " << pass;
    }
  }
}
