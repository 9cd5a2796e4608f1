#include "platform/capture/simulated_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "platform/audio/spectrum.h"

// A stereo file of frames frames and the mono samples a plain, whole decode of it gives.
struct PlaybackFixture {
  std::string path;
  std::vector<float> mono;
};

static PlaybackFixture MakeFixture(long frames) {
  PlaybackFixture fixture;
  const std::string folder = MakeTempFolder();
  fixture.path = folder + "/music.ogg";
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (long i = 0; i < frames; ++i) {
    // Different content in each channel and a ramp, so that misplaced samples show.
    samples[2 * i] = static_cast<float>(0.5 * std::sin(i * 0.05) * (1.0 - static_cast<double>(i) / frames));
    samples[2 * i + 1] = static_cast<float>(0.3 * std::sin(i * 0.011 + 1.0));
  }
  EXPECT_TRUE(WriteOggVorbis(fixture.path, 44100, 2, samples));
  int error = 0;
  auto file = MusicFile::Open(fixture.path.c_str(), error);
  EXPECT_NE(file, nullptr);
  std::vector<float> decoded(static_cast<size_t>(file->LengthFrames()) * 2);
  const long got = file->Read(decoded.data(), static_cast<long>(file->LengthFrames()));
  fixture.mono.resize(static_cast<size_t>(got));
  MixToMono(decoded.data(), 2, got, fixture.mono.data());
  return fixture;
}

static SimulatedPlayback OpenPlayback(const PlaybackFixture& fixture) {
  int error = 0;
  return SimulatedPlayback(MusicFile::Open(fixture.path.c_str(), error));
}

// Checks the window at position against the plain decode, looped, with zeros before the start.
static void ExpectWindow(SimulatedPlayback& playback, const PlaybackFixture& fixture, int64_t position, int count) {
  std::vector<float> window(static_cast<size_t>(count));
  playback.Window(position, count, window.data());
  const int64_t length = static_cast<int64_t>(fixture.mono.size());
  int mismatches = 0;
  for (int i = 0; i < count && mismatches < 3; ++i) {
    const int64_t sample = position - count + i;
    const float expected = sample < 0 ? 0.0f : fixture.mono[static_cast<size_t>(sample % length)];
    if (window[i] != expected) {
      ++mismatches;
      ADD_FAILURE() << "window ending at " << position << ", sample " << sample << ": got " << window[i]
                    << ", expected " << expected;
    }
  }
}

TEST(SimulatedPlayPosition, IsExactIntegerArithmetic) {
  const struct {
    int64_t frames;
    int rate, fps;
    int64_t position;
  } cases[] = {
      {0, 44100, 60, 0},          {1, 44100, 60, 735},         {60, 44100, 60, 44100},
      {1, 48000, 7, 6857},        {7, 48000, 7, 48000},        {15001, 44100, 60, 11025735},
      {999999999, 44100, 1, 44099999955900},  // No drift and no overflow over the longest capture
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SimulatedPlayPosition(c.frames, c.rate, c.fps), c.position)
        << c.frames << " frames at " << c.rate << " Hz and " << c.fps << " fps";
  }
}

TEST(SimulatedPlayback, WindowsFollowTheLoopedMusicForwardsAndBackwards) {
  const PlaybackFixture fixture = MakeFixture(20000);
  const int64_t length = static_cast<int64_t>(fixture.mono.size());
  ASSERT_EQ(length, 20000);
  SimulatedPlayback playback = OpenPlayback(fixture);
  // A frame's step at 60 fps, across the start, the loop point and a second loop.
  for (int64_t position = 0; position < 3 * length; position += 735) ExpectWindow(playback, fixture, position, 2048);
  // Jumps: backwards, far ahead (a low frame rate), exactly onto the loop point, and one
  // window that spans the loop point.
  for (int64_t position : {int64_t{5000}, int64_t{1000000}, 5 * length, 5 * length + 1000, int64_t{7}}) {
    ExpectWindow(playback, fixture, position, 2048);
  }
}

TEST(SimulatedPlayback, MusicShorterThanTheWindowRepeatsWithinIt) {
  const PlaybackFixture fixture = MakeFixture(500);
  SimulatedPlayback playback = OpenPlayback(fixture);
  for (int64_t position : {int64_t{100}, int64_t{2048}, int64_t{5000}, int64_t{5001}}) {
    ExpectWindow(playback, fixture, position, 2048);
  }
}

// A chained file of a 1 s link at 8 kHz and a 2 s link at 44.1 kHz, whose second link
// changes its tone halfway, so that a window from the wrong place shows.
struct TwoRates {
  std::string chained;  // The two links
  std::string second;   // The second link alone
};

static TwoRates MakeTwoRates() {
  const std::string folder = MakeTempFolder();
  std::vector<float> second = SineFrames(44100, 1, 44100, 2000.0, 0.5, {0});
  const std::vector<float> later = SineFrames(44100, 1, 44100, 6000.0, 0.5, {0});
  second.insert(second.end(), later.begin(), later.end());
  TwoRates files = {folder + "/chained.ogg", folder + "/second.ogg"};
  EXPECT_TRUE(WriteChainedOggVorbis(files.chained, {8000, 44100}, {SineFrames(8000, 1, 8000, 1000.0, 0.5, {0}), second}));
  EXPECT_TRUE(WriteOggVorbis(files.second, 44100, 1, second));
  return files;
}

TEST(SimulatedPlayback, EachLinkOfAChainedFileIsHeardAtItsOwnRate) {
  const TwoRates files = MakeTwoRates();
  int error = 0;
  SimulatedPlayback chained(MusicFile::Open(files.chained.c_str(), error));
  SimulatedPlayback second(MusicFile::Open(files.second.c_str(), error));

  // frames at fps after the play start: 8000 samples in the first second, 88200 in the next two.
  const struct {
    int64_t frames;
    int fps;
    int64_t position;
  } cases[] = {
      {30, 60, 4000},            // Half way through the 8 kHz link
      {1, 3, 2666},              // floor(8000 / 3)
      {60, 60, 8000},            // The first sample of the 44.1 kHz link
      {90, 60, 8000 + 22050},    // Half a second into it
      {150, 60, 8000 + 66150},   // One and a half seconds into it
      {210, 60, 96200 + 4000},   // The next pass, half way through the first link again
      {101, 1, 33 * 96200 + 8000 + 44100},  // 101 s: 33 passes, then 1 s into the second link
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chained.PositionAt(c.frames, c.fps), c.position) << c.frames << " frames at " << c.fps << " fps";
  }
  // One rate: floor(frames * rate / fps), as before.
  EXPECT_EQ(second.PositionAt(7, 30), 7 * 44100 / 30);
  EXPECT_EQ(second.PositionAt(123457, 60), int64_t{123457} * 44100 / 60);

  // In the second link, the window is what the link alone gives at the same time into it.
  SpectrumAnalyser analyser;
  for (int64_t frames : {int64_t{75}, int64_t{150}, int64_t{179}}) {
    std::vector<float> heard(kSpectrumWindow), alone(kSpectrumWindow);
    chained.Window(chained.PositionAt(frames, 60), kSpectrumWindow, heard.data());
    second.Window(second.PositionAt(frames - 60, 60), kSpectrumWindow, alone.data());
    EXPECT_EQ(heard, alone) << "frame " << frames;
  }
}
