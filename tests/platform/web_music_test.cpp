// The music as the page holds it: decoded whole, with the reader's error codes the page
// relies on to hand a file to the browser, and the analysis window cut across the loop.

#include "platform/web/web_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "ogg_fixture.h"
#include "platform/audio_library.h"

// Collects what the decoding hands to the page.
struct PageSide {
  bool accept = true;
  int64_t declared = -1;
  int channels = 0;
  int rate = 0;
  std::vector<float> interleaved;

  DecodedMusic Decode(const std::string& path, int& error) {
    return DecodeWithShowReader(
        path.c_str(), error,
        [this](int64_t frames, int channelCount, int sampleRate) {
          declared = frames;
          channels = channelCount;
          rate = sampleRate;
          return accept;
        },
        [this](const float* samples, long frames, int64_t first) {
          EXPECT_EQ(static_cast<size_t>(first * channels), interleaved.size()) << "blocks in order, without a gap";
          interleaved.insert(interleaved.end(), samples, samples + frames * channels);
          return true;
        });
  }
};

TEST(WebMusic, HandsAnOggFileToThePageBlockByBlockAndKeepsItsMonoMix) {
  const std::string path = MakeTempFolder() + "/left.ogg";
  // A sine on the left channel only, longer than one block: the mono mix is half of it.
  const long frames = 40000;
  ASSERT_TRUE(WriteOggVorbis(path, 22050, 2, SineFrames(22050, 2, frames, 441.0, 0.5, {0})));
  PageSide page;
  int error = -1;
  const DecodedMusic music = page.Decode(path, error);
  EXPECT_EQ(error, kAudioOk);
  EXPECT_EQ(page.declared, frames);
  EXPECT_EQ(page.channels, 2);
  EXPECT_EQ(page.rate, 22050);
  EXPECT_EQ(music.frames, frames);
  EXPECT_EQ(music.rate, 22050);
  ASSERT_EQ(page.interleaved.size(), static_cast<size_t>(2 * frames));
  ASSERT_EQ(music.mono.size(), static_cast<size_t>(frames));
  float loudest = 0.0f;
  for (long n = 0; n < frames; ++n) {
    ASSERT_EQ(music.mono[n], static_cast<float>((double{page.interleaved[2 * n]} + page.interleaved[2 * n + 1]) / 2)) << n;
    loudest = std::max(loudest, music.mono[n]);
  }
  EXPECT_NEAR(loudest, 0.25f, 0.02f);
}

// The page gives a file to the browser's decoders exactly when the show's reader says it
// is no music it reads; a file that cannot be read at all is not handed on, and music the
// page cannot hold is no music either.
TEST(WebMusic, TellsAFileOfAnotherFormatFromOneThatCannotBeRead) {
  const std::string folder = MakeTempFolder();
  const std::string text = folder + "/notes.txt";
  std::ofstream(text) << "these are no sounds\n";
  const std::string ogg = folder + "/short.ogg";
  ASSERT_TRUE(WriteOggVorbis(ogg, 44100, 1, SineFrames(44100, 1, 4410, 441.0, 0.5, {0})));
  const struct {
    std::string path;
    bool accept;
    int error;
  } cases[] = {{text, true, kAudioErrorFileFormat},
               {folder + "/missing.ogg", true, kAudioErrorFileOpen},
               {ogg, false, kAudioErrorFileFormat}};
  for (const auto& c : cases) {
    PageSide page;
    page.accept = c.accept;
    int error = kAudioOk;
    const DecodedMusic music = page.Decode(c.path, error);
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(music.frames, 0) << c.path;
    EXPECT_TRUE(page.interleaved.empty()) << c.path;
  }
}

TEST(WebMusic, HeardPositionIsZeroUntilTheStartAndFloorsAfter) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    int64_t position;
  } cases[] = {{-0.5, 0}, {0.0, 0}, {std::nan(""), 0}, {inf, 0}, {1.0, 44100}, {0.99999, 44099}};
  for (const auto& c : cases) EXPECT_EQ(HeardPosition(c.seconds, 44100), c.position) << c.seconds;
}

TEST(WebMusic, WindowIsSilentBeforeTheStartAndWrapsAtTheLoop) {
  const std::vector<float> mono = {1, 2, 3, 4, 5};
  const struct {
    int64_t position;
    std::vector<float> window;
  } cases[] = {
      {0, {0, 0, 0, 0}},    // Nothing heard yet
      {2, {0, 0, 1, 2}},    // Before the start is silence
      {5, {2, 3, 4, 5}},    // The end of the first pass
      {7, {4, 5, 1, 2}},    // Across the loop, without a gap
      {5 * 1000 + 1, {3, 4, 5, 1}},
  };
  for (const auto& c : cases) {
    std::vector<float> window(4, -1.0f);
    LoopedWindow(mono, c.position, 4, window.data());
    EXPECT_EQ(window, c.window) << c.position;
  }
  std::vector<float> window(4, -1.0f);
  LoopedWindow({}, 100, 4, window.data());
  EXPECT_EQ(window, std::vector<float>(4, 0.0f)) << "no music";
}
