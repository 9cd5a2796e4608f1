#include "sequencer/scene_sequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "driver/initial_values.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

namespace {

// The five bins the sequencer and the pulse read; every other bin stays 0.
struct Bins {
  float bin12 = 0.0f;
  float bin20 = 0.0f;
  float bin80 = 0.0f;
  float bin180 = 0.0f;
  float bin393 = 0.0f;
};

constexpr Bins kSilence = {};
constexpr Bins kBass = {.bin12 = 0.01f};
constexpr Bins kBassAndLow = {.bin12 = 0.01f, .bin20 = 0.01f};
constexpr Bins kLow = {.bin20 = 0.01f};
constexpr Bins kMiddle = {.bin80 = 0.01f};

std::string Describe(const Bins& b) {
  char text[160];
  std::snprintf(text, sizeof text, "bins 12=%a 20=%a 80=%a 180=%a 393=%a", b.bin12, b.bin20, b.bin80, b.bin180,
                b.bin393);
  return text;
}

// One frame as the frame loop makes it: the spectrum, the bass level, one sequencer step.
void Frame(const Bins& b, int32_t elapsed = 0) {
  SpectrumBuffer[12] = b.bin12;
  SpectrumBuffer[20] = b.bin20;
  SpectrumBuffer[80] = b.bin80;
  SpectrumBuffer[180] = b.bin180;
  SpectrumBuffer[393] = b.bin393;
  ElapsedMs = elapsed;
  DeriveBassLevel();
  StepSequencer();
}

class SceneSequencerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInitialValues(false);
    PulseGain = 200;
    ColourPeriod = 1.0;
  }
};

TEST_F(SceneSequencerTest, StartValues) {
  EXPECT_EQ(SceneState, 0);
  EXPECT_EQ(LineColour, 0x550000u);
  EXPECT_FALSE(FlashFlag);
  EXPECT_EQ(FlashPicture, 0);
  EXPECT_FALSE(ClearRequest);
  EXPECT_EQ(RandomState, 1u);
}

// 0.001 as a double split into three floats whose double sum is exact.
constexpr float kQuietHigh = 0x1.0624dcp-10f;
constexpr float kQuietMiddle = 0x1.2f1a9ep-34f;
constexpr float kQuietLow = 0x1.cp-58f;

// The thresholds are doubles and compare strictly. 0.001 has no float, and the nearest
// float lies above it, so a float bin of 0.001f exceeds it; 0.005f lies below 0.005.
TEST_F(SceneSequencerTest, ThresholdsCompareStrictlyInDouble) {
  struct ThresholdCase {
    const char* name;
    int32_t scene;
    Bins bins;
    int32_t expectedScene;
  };
  const float bassJustBelow = std::nextafter(0.001f, 0.0f) / 2;
  const float bassNearest = 0.001f / 2;
  const std::vector<ThresholdCase> cases = {
      {"bass of 0.001f leaves 0", 0, {.bin12 = bassNearest}, 1},
      {"bass just below 0.001 stays in 0", 0, {.bin12 = bassJustBelow}, 0},
      {"bin 20 of 0.001f leaves 1", 1, {.bin20 = 0.001f}, 2},
      {"bin 20 just below 0.001 stays in 1", 1, {.bin20 = std::nextafter(0.001f, 0.0f)}, 1},
      {"bin 80 of 0.005f stays in 2", 2, {.bin80 = 0.005f}, 2},
      {"bin 80 just above 0.005 leaves 2", 2, {.bin80 = std::nextafter(0.005f, 1.0f)}, 3},
      {"quiet sum of exactly 0.001 stays in 3",
       3,
       {.bin12 = kQuietHigh / 2, .bin80 = kQuietLow, .bin180 = kQuietMiddle},
       3},
      {"quiet sum just below 0.001 leaves 3",
       3,
       {.bin12 = kQuietHigh / 2, .bin80 = 0x1.8p-58f, .bin180 = kQuietMiddle},
       4},
      {"quiet sum of exactly 0.001 stays in 5",
       5,
       {.bin80 = kQuietLow, .bin180 = kQuietMiddle, .bin393 = kQuietHigh},
       5},
      {"quiet sum just below 0.001 leaves 5",
       5,
       {.bin80 = 0x1.8p-58f, .bin180 = kQuietMiddle, .bin393 = kQuietHigh},
       6},
      {"bass of 0.001f leaves 4", 4, {.bin12 = bassNearest}, 5},
      {"bass just below 0.001 stays in 4", 4, {.bin12 = bassJustBelow}, 4},
      {"bass of 0.001f leaves 6", 6, {.bin12 = bassNearest}, 7},
      {"bass just below 0.001 stays in 6", 6, {.bin12 = bassJustBelow}, 6},
      {"silence stays in 7", 7, kSilence, 7},
      {"loud music stays in 7", 7, {.bin12 = 1.0f, .bin20 = 1.0f, .bin80 = 1.0f, .bin180 = 1.0f, .bin393 = 1.0f}, 7},
  };
  for (const ThresholdCase& c : cases) {
    SetInitialValues(false);
    PulseGain = 200;
    SceneState = c.scene;
    Frame(c.bins);
    EXPECT_EQ(SceneState, c.expectedScene) << c.name << ": scene " << c.scene << ", " << Describe(c.bins);
  }
}

TEST_F(SceneSequencerTest, QuietSumAddsInItsOrder) {
  // Adding the two tiny bins to 1 one at a time loses both; added together first they would count.
  Frame({.bin80 = 0x1p-53f, .bin180 = 0x1p-53f, .bin393 = 1.0f});
  EXPECT_EQ(QuietSum(), 1.0);
  Frame({.bin12 = 0x1p-54f, .bin80 = 1.0f, .bin180 = 0x1p-53f});
  EXPECT_EQ(QuietSum(), 1.0);
}

TEST_F(SceneSequencerTest, ScenesZeroAndOneLeaveInConsecutiveFramesWithOneBlackFrame) {
  Frame(kBassAndLow, 3);
  EXPECT_EQ(SceneState, 1);
  EXPECT_EQ(LineColour, 0x882722u);
  EXPECT_FALSE(ClearRequest);

  Frame(kBassAndLow, 4);
  EXPECT_EQ(SceneState, 2);
  EXPECT_EQ(LineColour, 0u);
  EXPECT_TRUE(ClearRequest);

  // Scene 2 sets the oscillating colour from the next frame; only the composer resets the clear.
  Frame(kBassAndLow, 3);
  EXPECT_EQ(SceneState, 2);
  EXPECT_EQ(LineColour, 0x6F0101u);
  EXPECT_TRUE(ClearRequest);
}

// The first flash scene shows the picture left from before, then picks every frame,
// including the frame that leaves; the second continues the same random sequence.
TEST_F(SceneSequencerTest, FlashScenesPickEveryFrame) {
  SceneState = 4;
  FlashFlag = true;
  std::vector<int32_t> picks;
  for (int i = 0; i < 4; ++i) {
    Frame(kSilence);
    picks.push_back(FlashPicture);
  }
  Frame(kBass);
  picks.push_back(FlashPicture);
  EXPECT_EQ(SceneState, 5);
  EXPECT_FALSE(FlashFlag);

  Frame(kSilence);
  EXPECT_EQ(SceneState, 6);
  EXPECT_TRUE(FlashFlag);
  EXPECT_EQ(FlashPicture, 5) << "the frame entering scene 6 shows the last pick of scene 4";
  for (int i = 0; i < 4; ++i) {
    Frame(kSilence);
    picks.push_back(FlashPicture);
  }
  Frame(kBass);
  picks.push_back(FlashPicture);
  EXPECT_EQ(SceneState, 7);
  EXPECT_FALSE(FlashFlag);
  EXPECT_EQ(picks, (std::vector<int32_t>{0, 5, 1, 7, 5, 4, 3, 8, 7, 6}));
}

TEST_F(SceneSequencerTest, RestartDuringFlashKeepsTheFlashThroughScenesZeroToThree) {
  Frame(kBass);
  Frame(kLow);
  Frame(kMiddle);
  Frame(kSilence);
  ASSERT_EQ(SceneState, 4);
  Frame(kSilence);
  Frame(kSilence);
  ASSERT_EQ(FlashPicture, 5);

  SceneState = 0;  // As the frame loop restarts the timeline.
  const std::vector<Bins> frames = {kSilence, kBass, kLow, kLow, kMiddle, kMiddle, kSilence};
  const std::vector<int32_t> scenes = {0, 1, 2, 2, 3, 3, 4};
  for (size_t i = 0; i < frames.size(); ++i) {
    Frame(frames[i]);
    EXPECT_EQ(SceneState, scenes[i]) << "frame " << i << " after the restart";
    EXPECT_TRUE(FlashFlag) << "frame " << i << " after the restart";
    EXPECT_EQ(FlashPicture, 5) << "frame " << i << " after the restart";
  }
  Frame(kBass);
  EXPECT_EQ(SceneState, 5);
  EXPECT_FALSE(FlashFlag);
  EXPECT_EQ(FlashPicture, 1);
}

TEST_F(SceneSequencerTest, RestartKeepsColourAndFigure) {
  Frame(kBass);
  Frame(kLow);
  // Three snaps of (2 + 0.25) * 200, then a pulse of 100.
  for (int i = 0; i < 3; ++i) Frame({.bin20 = 2.0f, .bin393 = 0.25f});
  Frame({.bin20 = 0.5f}, 2);
  ASSERT_EQ(SceneState, 2);
  ASSERT_EQ(FigureRadius, 100);
  ASSERT_EQ(VertexCount, 4);
  ASSERT_EQ(LineColour, 0x8B1D1Du);

  SceneState = 0;
  Frame(kSilence, 5);
  EXPECT_EQ(SceneState, 0);
  EXPECT_EQ(LineColour, 0x8B1D1Du);
  EXPECT_EQ(FigureRadius, 100);
  EXPECT_EQ(VertexCount, 4);
  EXPECT_EQ(PulseAccumulator, 100.0f);

  Frame(kBass, 6);
  EXPECT_EQ(LineColour, 0x882722u);
  EXPECT_EQ(PulseAccumulator, 0.0f);
  EXPECT_EQ(FigureRadius, 100) << "the radius keeps its value until the next pulse step";
  Frame(kLow, 7);
  EXPECT_EQ(FigureRadius, 100);

  // The first pulse after the restart grows from 0 and the count goes on from 4.
  Frame({.bin20 = 0.25f}, 3);
  EXPECT_EQ(FigureRadius, 50);
  EXPECT_EQ(VertexCount, 4);
  EXPECT_EQ(FigureDepth, 1);
}

TEST_F(SceneSequencerTest, LineColourFollowsTheOscillation) {
  struct ColourCase {
    int32_t elapsed;
    double period;
    uint32_t colour;
  };
  const std::vector<ColourCase> cases = {
      {0, 200 * kPi, 0xD16363},                         // cos 0 = 1: the pale end, (209, 99, 99)
      {1000, 200 * kPi, 0x9E3030}, {2, 1.0, 0x8B1D1D},  // 49 cos 2 = -20.39...: both channels truncate, not round
      {3, 1.0, 0x6F0101},                               // near the dark end, (111, 1, 1)
      {3, -1.0, 0x6F0101},                              // a negative period gives the colours of its absolute value
      {-3, -1.0, 0x6F0101},        {0, 0.0, 0x000000},  // 0 / 0 is not a number: black
      {5, 0.0, 0x000000},                               // an infinite angle: black
      {-5, 0.0, 0x000000},         {5, -0.0, 0x000000},
  };
  for (const ColourCase& c : cases) {
    ElapsedMs = c.elapsed;
    ColourPeriod = c.period;
    UpdateLineColour();
    EXPECT_EQ(LineColour, c.colour) << std::hex << "elapsed " << std::dec << c.elapsed << " ms, period " << c.period
                                    << ": got 0x" << std::hex << LineColour << ", expected 0x" << c.colour;
  }
}

TEST_F(SceneSequencerTest, NegativePeriodGivesTheColoursOfItsAbsoluteValue) {
  for (double period : {1.0, 7.5, 200 * kPi, 628.0}) {
    for (int32_t elapsed = -2000; elapsed <= 250000; elapsed += 997) {
      ElapsedMs = elapsed;
      ColourPeriod = period;
      UpdateLineColour();
      const uint32_t positive = LineColour;
      ColourPeriod = -period;
      UpdateLineColour();
      ASSERT_EQ(LineColour, positive) << "elapsed " << elapsed << " ms, period " << period;
    }
  }
}

TEST_F(SceneSequencerTest, ZeroPeriodDrawsBlackInTheGrowingScenes) {
  ColourPeriod = 0.0;
  for (int32_t scene : {2, 3, 5, 7}) {
    SceneState = scene;
    LineColour = kStartLineColour;
    Frame(kBass, 1234);
    EXPECT_EQ(LineColour, 0u) << "scene " << scene;
  }
}

// A spectrum script that drives the show from scene 0 to scene 7, with a pulse gain of 200
// and a colour period of 1 so that the colour is 49 cos(ElapsedMs) about its centres.
// Each row is one frame and the values the composer sees after its step; the clear is
// reset after each frame, as the composer does.
TEST_F(SceneSequencerTest, ScriptedRunFromSceneZeroToSeven) {
  struct ScriptFrame {
    Bins bins;
    int32_t scene;
    uint32_t colour;
    int32_t radius;
    int32_t count;
    int32_t depth;
    bool flash;
    int32_t picture;
    bool clear;
  };
  const std::vector<ScriptFrame> script = {
      // Silence, then the bass starts the figure in its first colour.
      {kSilence, 0, 0x550000, 0, 7, 1, false, 0, false},
      {kBass, 1, 0x882722, 0, 7, 1, false, 0, false},
      // Bin 20 leaves scene 1: one black frame and a clear.
      {{.bin12 = 0.01f, .bin20 = 0.5f}, 2, 0x000000, 0, 7, 1, false, 0, true},
      // Scene 2 grows by (0.5 + 0.25) * 200 a frame and snaps past 350.
      {{.bin20 = 0.5f, .bin393 = 0.25f}, 2, 0x6F0101, 150, 7, 1, false, 0, false},
      {{.bin20 = 0.5f, .bin393 = 0.25f}, 2, 0x7F1111, 300, 7, 1, false, 0, false},
      {{.bin20 = 0.5f, .bin393 = 0.25f}, 2, 0xAD3F3F, 0, 6, 1, false, 0, false},
      {{.bin20 = 0.5f, .bin80 = 0.01f, .bin393 = 0.25f}, 3, 0xCF6161, 150, 6, 1, false, 0, false},
      // Scene 3 snaps every frame and wraps the count to 5 at depth 2.
      {{.bin20 = 2.0f, .bin180 = 0.01f}, 3, 0xC45656, 0, 5, 1, false, 0, false},
      {{.bin20 = 2.0f, .bin180 = 0.01f}, 3, 0x982A2A, 0, 4, 1, false, 0, false},
      {{.bin20 = 2.0f, .bin180 = 0.01f}, 3, 0x730505, 0, 3, 1, false, 0, false},
      {{.bin20 = 2.0f, .bin180 = 0.01f}, 3, 0x760808, 0, 5, 2, false, 0, false},
      // The music falls quiet: the pulse still steps, then the flash begins with picture 0.
      {{.bin20 = 0.25f}, 4, 0xA03232, 50, 5, 2, true, 0, false},
      {kSilence, 4, 0xA03232, 50, 5, 2, true, 0, false},
      {kSilence, 4, 0xA03232, 50, 5, 2, true, 5, false},
      {kBass, 5, 0xA03232, 50, 5, 2, false, 1, true},
      // Scene 5 grows from where scene 3 left the pulse and wraps the count to 8 at depth 1.
      {{.bin12 = 0.01f, .bin20 = 1.0f}, 5, 0x7A0C0C, 250, 5, 2, false, 1, false},
      {{.bin12 = 0.01f, .bin20 = 1.0f}, 5, 0x710303, 0, 4, 2, false, 1, false},
      {{.bin12 = 0.01f, .bin20 = 2.0f}, 5, 0x922424, 0, 3, 2, false, 1, false},
      {{.bin12 = 0.01f, .bin20 = 2.0f}, 5, 0xC05252, 0, 8, 1, false, 1, false},
      {kSilence, 6, 0xD06262, 0, 8, 1, true, 1, false},
      {kSilence, 6, 0xD06262, 0, 8, 1, true, 7, false},
      {kBass, 7, 0xD06262, 0, 8, 1, false, 5, true},
      // Scene 7 goes on through silence and loud frames alike.
      {{.bin20 = 1.0f}, 7, 0x6F0101, 200, 8, 1, false, 5, false},
      {{.bin20 = 2.0f}, 7, 0x851717, 0, 7, 1, false, 5, false},
      {{.bin12 = 0.01f, .bin80 = 0.01f}, 7, 0xB44646, 0, 7, 1, false, 5, false},
  };
  for (size_t i = 0; i < script.size(); ++i) {
    const ScriptFrame& f = script[i];
    Frame(f.bins, static_cast<int32_t>(i));
    const std::string where = "frame " + std::to_string(i) + ", " + Describe(f.bins);
    EXPECT_EQ(SceneState, f.scene) << where;
    EXPECT_EQ(LineColour, f.colour) << where << std::hex << ": colour 0x" << LineColour << ", expected 0x" << f.colour;
    EXPECT_EQ(FigureRadius, f.radius) << where;
    EXPECT_EQ(VertexCount, f.count) << where;
    EXPECT_EQ(FigureDepth, f.depth) << where;
    EXPECT_EQ(FlashFlag, f.flash) << where;
    EXPECT_EQ(FlashPicture, f.picture) << where;
    EXPECT_EQ(ClearRequest, f.clear) << where;
    ClearRequest = false;
  }
}

}  // namespace
