#include "capture/progress_bar.h"

#include <gtest/gtest.h>

TEST(FormatProgress, FramesSimulatedTimeSpeedAndTimeLeft) {
  const struct {
    int64_t done, total;
    int fps;
    double seconds;
    const char* text;
  } cases[] = {
      {0, 100, 60, 0.0, "[------------------------] 0/100 frames  0.0 s  0 fps  --:-- left"},
      {50, 100, 60, 2.0, "[############------------] 50/100 frames  0.8 s  25 fps  0:02 left"},
      {15002, 15002, 60, 5.0, "[########################] 15002/15002 frames  250.0 s  3000 fps  0:00 left"},
      {3000, 15002, 60, 1.0, "[####--------------------] 3000/15002 frames  50.0 s  3000 fps  0:04 left"},
      {120, 100, 30, 60.0, "[########################] 120/120 frames  4.0 s  2 fps  0:00 left"},
      {60, 36060, 60, 1.0, "[------------------------] 60/36060 frames  1.0 s  60 fps  10:00 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatProgress(c.done, c.total, c.fps, c.seconds), c.text)
        << c.done << "/" << c.total << " at " << c.fps << " fps after " << c.seconds << " s";
  }
}
