#include "sequencer/spectrum_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/initial_values.h"

namespace {

class SpectrumBandsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetInitialValues(false); }
};

TEST_F(SpectrumBandsTest, StartValues) {
  PulseAccumulator = 12.0f;
  VertexCount = 4;
  SpectrumBuffer[393] = 1.0f;
  SetInitialValues(false);
  EXPECT_EQ(PulseAccumulator, 0.0f);
  EXPECT_EQ(FigureRadius, 0);
  EXPECT_EQ(VertexCount, 7);
  EXPECT_EQ(FigureDepth, 1);
  EXPECT_EQ(SpectrumBuffer[393], 0.0f);
}

TEST_F(SpectrumBandsTest, BassLevelIsTwiceBinTwelve) {
  SpectrumBuffer[12] = 0.0005f;
  SpectrumBuffer[11] = 9.0f;
  SpectrumBuffer[13] = 9.0f;
  DeriveBassLevel();
  EXPECT_EQ(BassLevel, 0.001f);
}

// One pulse step from a given state; the double sum the inputs make is stated in the
// case, and the helper checks the inputs really make it before it checks the step.
struct PulseCase {
  const char* name;
  int32_t gain;
  float bin20;
  float bin393;
  float accumulator;
  int32_t count;
  int32_t depth;
  int32_t stepDepth;
  int32_t resetCount;
  double sum;  // (bin20 + bin393) * gain + accumulator, in double
  float expectedAccumulator;
  int32_t expectedRadius;
  int32_t expectedCount;
  int32_t expectedDepth;
};

void CheckPulse(const PulseCase& c) {
  SetInitialValues(false);
  PulseGain = c.gain;
  SpectrumBuffer[20] = c.bin20;
  SpectrumBuffer[393] = c.bin393;
  PulseAccumulator = c.accumulator;
  VertexCount = c.count;
  FigureDepth = c.depth;
  const std::string inputs = std::string(c.name) + ": gain " + std::to_string(c.gain) + ", bins " +
                             std::to_string(c.bin20) + " + " + std::to_string(c.bin393) + ", accumulator " +
                             std::to_string(c.accumulator) + ", count " + std::to_string(c.count);
  ASSERT_EQ((static_cast<double>(c.bin20) + c.bin393) * c.gain + c.accumulator, c.sum) << inputs;
  PulseStep(c.stepDepth, c.resetCount);
  EXPECT_EQ(PulseAccumulator, c.expectedAccumulator) << inputs;
  EXPECT_EQ(FigureRadius, c.expectedRadius) << inputs;
  EXPECT_EQ(VertexCount, c.expectedCount) << inputs;
  EXPECT_EQ(FigureDepth, c.expectedDepth) << inputs;
}

// Every double in [350 - 2^-16, 350 + 2^-16] rounds to 350.0f (the ends are ties to the
// even 350); only those above 350 snap.
const double kJustAbove = std::nextafter(350.0, 400.0);  // 350 + 2^-44
const double kJustBelow = std::nextafter(350.0, 300.0);  // 350 - 2^-44
constexpr double kFarAbove = 350.0 + 0x1p-16;            // highest double that rounds to 350.0f
constexpr double kFarBelow = 350.0 - 0x1p-16;            // lowest double that rounds to 350.0f
constexpr float kBelow350 = 350.0f - 0x1p-15f;           // the float just below 350

TEST_F(SpectrumBandsTest, AccumulatePulseSnapsOnTheDoubleSum) {
  ASSERT_EQ(static_cast<float>(kJustAbove), 350.0f);
  ASSERT_EQ(static_cast<float>(kJustBelow), 350.0f);
  ASSERT_EQ(static_cast<float>(kFarAbove), 350.0f);
  ASSERT_EQ(static_cast<float>(kFarBelow), 350.0f);
  const std::vector<PulseCase> cases = {
      {"grows", 200, 0.5f, 0.25f, 100.0f, 7, 1, 1, 8, 250.0, 250.0f, 250, 7, 1},
      {"radius truncates", 1, 0.0f, 0.0f, 349.9f, 7, 1, 1, 8, 349.9f, 349.9f, 349, 7, 1},
      {"exactly 350 stays", 200, 1.0f, 0.75f, 0.0f, 7, 1, 1, 8, 350.0, 350.0f, 350, 7, 1},
      {"just above 350 snaps", 1, 350.0f, 0x1p-44f, 0.0f, 7, 1, 1, 8, kJustAbove, 0.0f, 0, 6, 1},
      {"far above 350 snaps", 1, 350.0f, 0x1p-16f, 0.0f, 7, 1, 1, 8, kFarAbove, 0.0f, 0, 6, 1},
      {"just below 350 stays", 1, 0x1.fffffep-16f, 31 * 0x1p-44f, kBelow350, 7, 1, 1, 8, kJustBelow, 350.0f, 350, 7, 1},
      {"far below 350 stays", 1, 0x1p-16f, 0.0f, kBelow350, 7, 1, 1, 8, kFarBelow, 350.0f, 350, 7, 1},
      {"the float just above 350 snaps", 1, 0.0f, 0.0f, 350.0f + 0x1p-15f, 7, 1, 1, 8, 350.0 + 0x1p-15, 0.0f, 0, 6, 1},
      {"a huge sum snaps once", 200, 1e6f, 1e6f, 300.0f, 7, 1, 1, 8, 4e8 + 300.0, 0.0f, 0, 6, 1},
      {"count 4 falls to 3", 200, 2.0f, 0.0f, 0.0f, 4, 1, 1, 8, 400.0, 0.0f, 0, 3, 1},
      {"count 3 wraps to 8", 200, 2.0f, 0.0f, 0.0f, 3, 2, 1, 8, 400.0, 0.0f, 0, 8, 1},
      {"count 3 wraps to 5 at depth 2", 200, 2.0f, 0.0f, 0.0f, 3, 1, 2, 5, 400.0, 0.0f, 0, 5, 2},
      {"no snap keeps count and depth", 200, 0.5f, 0.0f, 0.0f, 3, 2, 1, 8, 100.0, 100.0f, 100, 3, 2},
      {"gain 0 keeps the accumulator", 0, 5.0f, 5.0f, 123.5f, 3, 1, 1, 8, 123.5, 123.5f, 123, 3, 1},
      {"zero bins keep the accumulator", 200, 0.0f, 0.0f, 123.5f, 3, 1, 1, 8, 123.5, 123.5f, 123, 3, 1},
  };
  for (const PulseCase& c : cases) CheckPulse(c);
}

// From the start count every snap takes one point away until the count wraps to the reset
// count; the count is never below 3 after a step.
TEST_F(SpectrumBandsTest, CountCyclesDownAndWraps) {
  struct CycleCase {
    int32_t depth;
    int32_t resetCount;
    std::vector<int32_t> counts;
  };
  const std::vector<CycleCase> cases = {
      {1, 8, {6, 5, 4, 3, 8, 7, 6, 5, 4, 3, 8}},
      {2, 5, {6, 5, 4, 3, 5, 4, 3, 5}},
  };
  for (const CycleCase& c : cases) {
    SetInitialValues(false);
    PulseGain = 200;
    SpectrumBuffer[20] = 2.0f;
    std::vector<int32_t> counts;
    std::vector<int32_t> depths;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      PulseStep(c.depth, c.resetCount);
      counts.push_back(VertexCount);
      depths.push_back(FigureDepth);
    }
    EXPECT_EQ(counts, c.counts) << "depth " << c.depth << ", reset count " << c.resetCount;
    // The depth changes at the first wrap, the fifth snap from 7.
    EXPECT_EQ(depths[3], 1) << "reset count " << c.resetCount;
    EXPECT_EQ(depths[4], c.depth) << "reset count " << c.resetCount;
  }
}

}  // namespace
