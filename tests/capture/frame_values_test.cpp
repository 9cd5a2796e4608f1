/*
 * Sets the show's global values to known numbers, gathers them into one FrameValues and checks
 * that each arrives in its own field. The globals keep what was last written to them, so the test
 * starts from SetInitialValues.
 */
#include "capture/frame_values.h"

#include <gtest/gtest.h>

#include "driver/initial_values.h"
#include "sequencer/scene_sequencer.h"
#include "show/show_values.h"

TEST(GatherFrameValues, ReadsEveryTracedValueOfTheShow) {
  SetInitialValues(false);
  ElapsedMs = 1234;
  ColourPeriod = 10.5;
  PulseGain = 7;
  // Multiples of 0.125 are exact in a float, so the bins can be compared with EXPECT_EQ.
  for (int i = 0; i < kTracedBinCount; ++i) SpectrumBuffer[kTracedBins[i]] = 0.125f * (i + 1);
  SpectrumBuffer[kBassBin + 1] = 9.0f;  // A bin the trace does not record
  BassLevel = 0.25f;
  SceneState = 6;
  LineColour = 0x123456;
  // Half a unit above FigureRadius, so reading one for the other would show.
  PulseAccumulator = 349.5f;
  FigureRadius = 349;
  VertexCount = 5;
  FigureDepth = 2;
  FlashFlag = true;
  FlashPicture = 8;
  ClearRequest = true;
  OverlayOption = true;

  const FrameValues v = GatherFrameValues(42);
  EXPECT_EQ(v.frame, 42);
  EXPECT_EQ(v.elapsedMs, 1234);
  EXPECT_EQ(v.colourPeriod, 10.5);
  EXPECT_EQ(v.pulseGain, 7);
  for (int i = 0; i < kTracedBinCount; ++i) EXPECT_EQ(v.bins[i], 0.125f * (i + 1)) << "bin " << kTracedBins[i];
  EXPECT_EQ(v.bassLevel, 0.25f);
  EXPECT_EQ(v.scene, 6);
  EXPECT_EQ(v.lineColour, 0x123456u);
  EXPECT_EQ(v.pulseAccumulator, 349.5f);
  EXPECT_EQ(v.figureRadius, 349);
  EXPECT_EQ(v.vertexCount, 5);
  EXPECT_EQ(v.figureDepth, 2);
  EXPECT_TRUE(v.flashFlag);
  EXPECT_EQ(v.flashPicture, 8);
  EXPECT_TRUE(v.clearRan);
  EXPECT_TRUE(v.overlay);
}
