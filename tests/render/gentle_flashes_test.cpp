// Gentle mode's drawing: the held, faded flash picture and the slowly followed bass level.

#include "render/gentle_flashes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "assets/picture_set.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

namespace {

constexpr int kProbe = 100 * kFrameWidth + 100;  // A pixel every pass touches

class GentleFlashes : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGentleFlashes();
    // Picture 0 all 200, picture 1 all 40.
    std::fill(FlashPictures, FlashPictures + kPicturePixels, 200);
    std::fill(FlashPictures + kPicturePixels, FlashPictures + 2 * kPicturePixels, 40);
    frame_.assign(kFramePixels, 0);
  }
  // Draws the flash frame at ms showing the sequencer's pick; the probe pixel's blue.
  int FlashAt(int32_t ms, int32_t pick) {
    ElapsedMs = ms;
    FlashPicture = pick;
    GentleFlashPass(frame_.data());
    return static_cast<int>(frame_[kProbe] & 0xFF);
  }
  std::vector<Pixel> frame_;
};

TEST_F(GentleFlashes, PictureFadesInAndIsHeld) {
  ElapsedMs = 900;
  BassLevel = 0.0f;
  GentleBackgroundLevel();  // The figure frame before the passage
  EXPECT_EQ(FlashAt(1000, 0), 200 * 100 / 350);  // 100 of the 350 ms left to the fade's end
  EXPECT_EQ(FlashAt(1250, 0), 200);               // The fade ends on the picture itself
  EXPECT_EQ(frame_[kProbe], 0xC8C8C8u);
  EXPECT_EQ(FlashAt(1400, 1), 200) << "a new pick waits while the picture is held";
  // The fade runs from the frame before to 250 ms after the change, each channel cut toward zero.
  EXPECT_EQ(FlashAt(1500, 1), 200 - 160 * 100 / 350) << "the new picture starts fading in now";
  EXPECT_EQ(FlashAt(1625, 1), 155 - 115 * 125 / 250);
  EXPECT_EQ(FlashAt(1750, 1), 40);
}

TEST_F(GentleFlashes, ALaterPassageOfTheSamePictureFadesInAgain) {
  FlashAt(1000, 0);
  FlashAt(1300, 0);
  // A figure frame between the passages draws over the picture.
  ElapsedMs = 1400;
  BassLevel = 0.0f;
  GentleBackgroundLevel();
  std::fill(frame_.begin(), frame_.end(), 0u);
  EXPECT_EQ(FlashAt(3000, 0), 200 * 1600 / 1850) << "1600 of the 1850 ms from the figure frame to the fade's end";
}

TEST_F(GentleFlashes, RestartedTimelineStartsAFreshPicture) {
  FlashAt(240000, 0);
  FlashAt(240300, 0);
  // The loop restarts the timeline while the passage goes on: no step backwards in time.
  EXPECT_EQ(FlashAt(0, 1), 200);
  EXPECT_EQ(FlashAt(250, 1), 40);
}

TEST_F(GentleFlashes, BackgroundFollowsTheBassAtABoundedRate) {
  const double perSecond = kGentleLuminanceRate / kSteepestLuminanceSlope;  // Level per second
  ElapsedMs = 0;
  BassLevel = 0.2f;
  EXPECT_FLOAT_EQ(GentleBackgroundLevel(), 0.2f) << "the first figure frame starts at the bass";
  const struct {
    int32_t ms;
    float bass;
    double expected;
    const char* why;
  } cases[] = {
      {100, 0.9f, 0.2 + 0.1 * perSecond, "a beat is followed slowly"},
      {100, 0.9f, 0.2 + 0.1 * perSecond, "no time, no move"},
      {200, 0.0f, 0.2, "and falls as slowly"},
      {100200, 2.0f, kGentleTopLevel, "a level that would wrap white to black stops at the top"},
      {100300, std::numeric_limits<float>::quiet_NaN(), kGentleTopLevel - 0.1 * perSecond, "not a number: silence"},
  };
  for (const auto& c : cases) {
    ElapsedMs = c.ms;
    BassLevel = c.bass;
    EXPECT_NEAR(GentleBackgroundLevel(), c.expected, 1e-6) << c.why;
  }
}

}  // namespace
