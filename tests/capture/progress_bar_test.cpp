/*
 * Compares the progress line with exact texts over a range of frame counts, speeds and terminal
 * widths, including too little elapsed time, more frames than expected and no room for the bar.
 */
#include "capture/progress_bar.h"

#include <gtest/gtest.h>

TEST(FormatProgress, SimulatedTimeOfItsTotalSpeedAndTimeLeftFittedToTheWidth) {
  const struct {
    int64_t done, total;
    int fps;
    double seconds;
    int width;
    const char* text;
  } cases[] = {
      {0, 600, 60, 0.0, 60, "[-----------------------------] 0.0/10.0 s  -.-x  -:-- left"},
      {1, 600, 60, 0.001, 60, "[-----------------------------] 0.0/10.0 s  -.-x  -:-- left"},  // Too soon to tell
      {300, 600, 60, 2.0, 60, "[##############---------------] 5.0/10.0 s  2.5x  0:02 left"},
      {15002, 15002, 60, 5.0, 60, "[#########################] 250.0/250.0 s  50.0x  0:00 left"},
      {120, 100, 30, 60.0, 50, "[####################] 4.0/4.0 s  0.1x  0:00 left"},  // More than expected
      {60, 36060, 60, 1.0, 46, "[-------------] 1.0/601.0 s  1.0x  10:00 left"},
      {60, 36060, 60, 1.0, 40, "1.0/601.0 s  1.0x  10:00 left"},  // No room for a bar
      {60, 36060, 60, 1.0, 20, "1.0/601.0 s  1.0x  "},             // Cut, never wrapped
      {60, 36060, 60, 1.0, 1, ""},
  };
  // 300 of 600 frames at 60 fps are 5.0 of 10.0 s; reached in 2 s that is 2.5x, and the other 5.0
  // s need 2 s more. Half of the 29 bar cells is 14.5, shown as 14.
  for (const auto& c : cases) {
    const std::string text = FormatProgress(c.done, c.total, c.fps, c.seconds, c.width);
    EXPECT_EQ(text, c.text) << c.done << "/" << c.total << " at " << c.fps << " fps after " << c.seconds << " s, "
                            << c.width << " columns";
    // The text stays at least one column short of the width, so a width of 1 leaves nothing.
    EXPECT_LT(static_cast<int>(text.size()), std::max(c.width, 1));
  }
}
