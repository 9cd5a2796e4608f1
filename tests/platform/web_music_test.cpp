// The music as the page holds it: decoded whole, with the reader's error codes the page
// relies on to hand a file to the browser, and the analysis window cut across the loop.

#include "platform/web/web_music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "ogg_fixture.h"
#include "platform/audio_library.h"

TEST(WebMusic, DecodesAnOggFileWholeWithItsMonoMix) {
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/left.ogg";
  // A sine on the left channel only: the mono mix is half of it.
  const long frames = 22050;
  ASSERT_TRUE(WriteOggVorbis(path, 22050, 2, SineFrames(22050, 2, frames, 441.0, 0.5, {0})));
  int error = -1;
  const DecodedMusic music = DecodeWithShowReader(path.c_str(), error);
  EXPECT_EQ(error, kAudioOk);
  EXPECT_EQ(music.frames, frames);
  EXPECT_EQ(music.channels, 2);
  EXPECT_EQ(music.rate, 22050);
  ASSERT_EQ(music.interleaved.size(), static_cast<size_t>(2 * frames));
  ASSERT_EQ(music.mono.size(), static_cast<size_t>(frames));
  for (long n = 0; n < frames; n += 997) {
    EXPECT_FLOAT_EQ(music.mono[n], static_cast<float>((double{music.interleaved[2 * n]} + music.interleaved[2 * n + 1]) / 2));
  }
}

// The page gives a file to the browser's decoders exactly when the show's reader says it
// is no music it reads; a file that cannot be read at all is not handed on.
TEST(WebMusic, TellsAFileOfAnotherFormatFromOneThatCannotBeRead) {
  const std::string folder = MakeTempFolder();
  const std::string text = folder + "/notes.txt";
  std::ofstream(text) << "these are no sounds\n";
  const struct {
    std::string path;
    int error;
  } cases[] = {{text, kAudioErrorFileFormat}, {folder + "/missing.ogg", kAudioErrorFileOpen}};
  for (const auto& c : cases) {
    int error = kAudioOk;
    const DecodedMusic music = DecodeWithShowReader(c.path.c_str(), error);
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(music.frames, 0) << c.path;
  }
}

TEST(WebMusic, PlanarSamplesRoundTripAndBadShapesMakeNoMusic) {
  const float planar[] = {1, 2, 3, 10, 20, 30};  // Two channels of three frames
  const DecodedMusic music = FromPlanar(planar, 3, 2, 48000);
  EXPECT_EQ(music.interleaved, (std::vector<float>{1, 10, 2, 20, 3, 30}));
  EXPECT_EQ(music.mono, (std::vector<float>{5.5f, 11, 16.5f}));
  EXPECT_EQ(PlanarOf(music), std::vector<float>(std::begin(planar), std::end(planar)));
  EXPECT_EQ(FromPlanar(nullptr, 3, 2, 48000).frames, 0);
  EXPECT_EQ(FromPlanar(planar, 0, 2, 48000).frames, 0);
  EXPECT_EQ(FromPlanar(planar, 3, 0, 48000).frames, 0);
  EXPECT_EQ(FromPlanar(planar, 3, 2, 0).frames, 0);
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
