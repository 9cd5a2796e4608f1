#include "platform/capture/simulated_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ogg_fixture.h"
#include "platform/common/spectrum.h"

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
