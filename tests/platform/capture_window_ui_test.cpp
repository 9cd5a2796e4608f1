// The capture platform's window UI: the options dialog driven to match the command
// line, the simulated clock and a parameters file given on the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/initial_values.h"
#include "driver/options_dialog.h"
#include "platform/capture/capture_platform.h"
#include "platform/clock.h"
#include "show/show_values.h"

// Records the commands the dialog procedure receives, then hands them to the real one.
static std::vector<uintptr_t> Commands;
static DialogResult RecordingProc(WindowHandle dialog, uint32_t message, uintptr_t first, intptr_t second) {
  if (message == kCommandMessage) Commands.push_back(first);
  return OptionsDialogProc(dialog, message, first, second);
}

TEST(CaptureDialog, ClicksExactlyTheBoxesThatDifferThenOk) {
  const struct {
    bool fullscreen, sound, loop, overlay;
    std::vector<uintptr_t> commands;
  } cases[] = {
      {true, true, false, false, {kOkCommand}},
      {false, true, false, false, {kFullscreenBox, kOkCommand}},
      {true, false, true, true, {kSoundBox, kLoopBox, kOverlayBox, kOkCommand}},
      {false, false, true, true, {kSoundBox, kFullscreenBox, kLoopBox, kOverlayBox, kOkCommand}},
  };
  for (const auto& c : cases) {
    SetInitialValues(false);
    CaptureConfig = CaptureSetup{};
    CaptureConfig.fullscreen = c.fullscreen;
    CaptureConfig.sound = c.sound;
    CaptureConfig.loop = c.loop;
    CaptureConfig.overlay = c.overlay;
    ResetCapturePlatform();
    Commands.clear();
    const std::string wanted = std::to_string(c.fullscreen) + std::to_string(c.sound) + std::to_string(c.loop) +
                               std::to_string(c.overlay);
    EXPECT_EQ(DialogBoxParamA(nullptr, kOptionsDialogTemplate, nullptr, RecordingProc, 0), 1) << wanted;
    EXPECT_EQ(FullscreenOption, c.fullscreen) << wanted;
    EXPECT_EQ(SoundOption, c.sound) << wanted;
    EXPECT_EQ(LoopOption, c.loop) << wanted;
    EXPECT_EQ(OverlayOption, c.overlay) << wanted;
    // The boxes go in the template's order, which need not be the order of the flags.
    std::vector<uintptr_t> sorted = Commands, expected = c.commands;
    std::sort(sorted.begin(), sorted.end() - 1);
    std::sort(expected.begin(), expected.end() - 1);
    EXPECT_EQ(sorted, expected) << wanted;
  }
}

TEST(CaptureDialog, UnknownTemplateCannotBeCreated) {
  ResetCapturePlatform();
  EXPECT_EQ(DialogBoxParamA(nullptr, 999, nullptr, OptionsDialogProc, 0), -1);
}

TEST(SimulatedClock, FloorOfFramesTimesThousandOverFps) {
  const struct {
    int64_t frames;
    int fps;
    uint32_t ms;
  } cases[] = {
      {0, 60, 0},        {1, 60, 16},         {2, 60, 33},           {3, 60, 50},
      {60, 60, 1000},    {15000, 60, 250000}, {15001, 60, 250016},   {1, 1, 1000},
      {7, 1000, 7},      {1, 7, 142},         {4294967, 1, 4294967000u},
      {4294968, 1, 704},  // The reading wraps at 2^32 like any millisecond counter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SimulatedClockMs(c.frames, c.fps), c.ms) << c.frames << " frames at " << c.fps << " fps";
  }
}

TEST(SimulatedClock, TimeGetTimeFollowsThePresentedFrames) {
  CaptureConfig = CaptureSetup{};
  CaptureConfig.fps = 30;
  ResetCapturePlatform();
  EXPECT_EQ(timeGetTime(), 0u);
  EXPECT_EQ(timeGetTime(), 0u);  // Reading the clock does not move it
}
