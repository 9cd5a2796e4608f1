// The capture platform's display kit: each lock is reported with its frame number,
// presented frames go to the presenter, the clock moves one frame per update, and each
// frame's key drain finds the listed presses and, after the last frame, Escape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/frame.h"
#include "platform/capture/capture_platform.h"
#include "platform/clock.h"
#include "platform/display_kit.h"

class CaptureDisplay : public testing::Test {
 protected:
  void SetUp() override {
    CaptureConfig = CaptureSetup{};
    CaptureConfig.lock = [this](int64_t frame) { locks.push_back({frame, timeGetTime()}); };
    CaptureConfig.present = [this](int64_t frame, const Pixel* pixels, int width, int height) {
      presented.push_back(frame);
      firstPixels.push_back(pixels[0]);
      EXPECT_EQ(width, 8);
      EXPECT_EQ(height, 2);
    };
    ResetCapturePlatform();
  }

  // Runs frames like the frame loop and returns the key codes each drain found.
  std::vector<std::vector<int>> RunFrames(int count) {
    DisplayConsole console;
    PixelFormat format(kPixelBits, kPixelRedMask, kPixelGreenMask, kPixelBlueMask, 0);
    console.Open("kira", 8, 2, format, 0);
    FrameSurface surface(console.Width(), console.Height(), format);
    std::vector<std::vector<int>> drains;
    for (int frame = 0; frame < count; ++frame) {
      EXPECT_FALSE(console.KeyWaiting()) << "a key waits at the top of frame " << frame;
      Pixel* pixels = static_cast<Pixel*>(surface.Lock());
      pixels[0] = 0x100 + frame;
      surface.Unlock();
      surface.CopyTo(console);
      console.Update();
      drains.emplace_back();
      while (console.KeyWaiting()) drains.back().push_back(console.ReadKey().Code());
    }
    return drains;
  }

  struct Lock {
    int64_t frame;
    uint32_t clockMs;  // The simulated clock at the lock
  };
  std::vector<Lock> locks;
  std::vector<int64_t> presented;
  std::vector<Pixel> firstPixels;
};

TEST_F(CaptureDisplay, KeysArriveInTheirFramesDrainInOrderAndEscapeAfterTheLastFrame) {
  CaptureConfig.keys = {{1, 75}, {3, 82}, {3, 84}, {3, 27}, {9, 75}};
  CaptureConfig.lastFrame = 4;
  const std::vector<std::vector<int>> drains = RunFrames(6);
  const std::vector<std::vector<int>> expected = {{}, {75}, {}, {82, 84, 27}, {27}, {}};
  EXPECT_EQ(drains, expected);
}

TEST_F(CaptureDisplay, EachLockIsReportedAndEachUpdateHandsOverTheFrame) {
  CaptureConfig.fps = 50;
  RunFrames(3);
  ASSERT_EQ(locks.size(), 3u);
  ASSERT_EQ(presented.size(), 3u);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(locks[frame].frame, frame);
    EXPECT_EQ(locks[frame].clockMs, frame * 20u);  // The clock moves one frame period per update
    EXPECT_EQ(presented[frame], frame);
    EXPECT_EQ(firstPixels[frame], 0x100u + frame);
  }
  EXPECT_EQ(CaptureFramesPresented(), 3);
}

TEST_F(CaptureDisplay, MisuseRaisesTheKitsError) {
  EXPECT_THROW(PixelFormat(32, 0x0000FF, 0x00FF00, 0xFF0000, 0), DynamicError);
  PixelFormat format(32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  DisplayConsole console;
  EXPECT_THROW(console.Update(), DynamicError);  // Not open
  console.Open("kira", 8, 2, format, 0);
  EXPECT_THROW(console.Update(), DynamicError);  // Nothing copied on yet
  EXPECT_THROW(console.ReadKey(), DynamicError);
  FrameSurface other(4, 4, format);
  EXPECT_THROW(other.CopyTo(console), DynamicError);
  EXPECT_TRUE(console.Option("fullscreen output"));
  EXPECT_FALSE(console.Option("sparkles"));
}

TEST_F(CaptureDisplay, APresenterFailureStopsTheFrameBeforeTheClockMoves) {
  CaptureConfig.present = [](int64_t, const Pixel*, int, int) { throw DynamicError("disk full"); };
  DisplayConsole console;
  PixelFormat format(32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  console.Open("kira", 8, 2, format, 0);
  FrameSurface surface(8, 2, format);
  surface.Lock();
  surface.Unlock();
  surface.CopyTo(console);
  EXPECT_THROW(console.Update(), DynamicError);
  EXPECT_EQ(CaptureFramesPresented(), 0);
}
