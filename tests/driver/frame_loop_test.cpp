// The frame loop on the fake console: keys, the end test, the restart and the clock.

#include <algorithm>

#include "driver/frame_loop.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show_fixture.h"

// Gives each test a run of the loop with its own console and surface. The tests fill Script before
// calling RunLoop, then judge the run by its exit value, the show's global state and CallLog.
class FrameLoopTest : public ShowTest {
 protected:
  // Runs the loop on a fresh console and surface, as start-up would.
  FrameLoopExit RunLoop() {
    DisplayConsole console;
    PixelFormat format(32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    console.Open("kira", 1024, 768, format, 0);
    FrameSurface surface(1024, 768, format);
    // Cleared after the console and surface are set up, so the log begins with the loop's own
    // calls. Both objects are destroyed when this method returns, so the release of the surface is
    // still logged after the loop's last call.
    CallLog.clear();
    // Emptied so that a key found afterwards comes from this run and not from an earlier case.
    escapeKey_.reset();
    // 7 stands in as the music stream's handle; the spectrum test looks for the same number in the
    // logged calls.
    return RunFrameLoop(7, console, surface, escapeKey_);
  }

  // Filled by the loop with the key press that ended it, and kept here so that it outlives the
  // console of RunLoop.
  std::optional<KeyPress> escapeKey_;
};

struct KeyDrainCase {
  const char* name;
  std::vector<int> keys;  // All waiting in the first frame's drain
  bool overlay;           // OverlayOption afterwards (false before)
  double periodChange;    // ColourPeriod afterwards minus before
  size_t keysRead;
};

// Every list contains Escape, which ends the loop in its first frame. That frame is still
// presented once, and keysRead counts the Escape itself but nothing queued behind it. 'R' lowers
// the period by 1 and 'T' raises it by 1, so R, R, T gives -1.
TEST_F(FrameLoopTest, KeyDrainHandlesEveryWaitingKeyInOrder) {
  const KeyDrainCase cases[] = {
      {"K toggles the overlay", {'K', kEscapeKey}, true, 0.0, 2},
      {"K twice leaves it", {'K', 'K', kEscapeKey}, false, 0.0, 3},
      {"R and T cancel out", {'R', 'T', kEscapeKey}, false, 0.0, 3},
      {"R twice and T", {'R', 'R', 'T', kEscapeKey}, false, -1.0, 4},
      {"T", {'T', kEscapeKey}, false, 1.0, 2},
      {"other codes change nothing", {'A', 'k', 0, 300, -27, kEscapeKey}, false, 0.0, 6},
      {"keys behind Escape are never read", {'K', kEscapeKey, 'K', 'R'}, true, 0.0, 2},
  };
  for (const KeyDrainCase& c : cases) {
    // The cases share global state, so the platform and the show's values are set back before each
    // one; the period and keys must be set after that.
    ResetFakePlatform();
    SetInitialValues(false);
    ColourPeriod = 100.0;
    Script.keysAtDrain[0] = c.keys;
    EXPECT_EQ(RunLoop(), FrameLoopExit::Escape) << c.name;
    EXPECT_EQ(OverlayOption, c.overlay) << c.name;
    EXPECT_EQ(ColourPeriod - 100.0, c.periodChange) << c.name;
    EXPECT_EQ(CallsStartingWith("console.ReadKey").size(), c.keysRead) << c.name;
    ASSERT_TRUE(escapeKey_.has_value()) << c.name;
    EXPECT_EQ(escapeKey_->impl != nullptr, true) << c.name;
    EXPECT_EQ(FakeFramesPresented(), 1) << c.name;
  }
}

// The index is the frame, counted from 0, and frame 3 has no keys at all. The period goes 10, 9,
// 10, 11, the two K presses cancel out, and Escape in frame 4 makes five frames presented.
TEST_F(FrameLoopTest, KeysWaitingOverSeveralFramesAreHandledFrameByFrame) {
  Script.keysAtDrain[0] = {'K'};
  Script.keysAtDrain[1] = {'R'};
  Script.keysAtDrain[2] = {'K', 'T', 'T'};
  Script.keysAtDrain[4] = {kEscapeKey};
  ColourPeriod = 10.0;
  EXPECT_EQ(RunLoop(), FrameLoopExit::Escape);
  EXPECT_FALSE(OverlayOption);
  EXPECT_EQ(ColourPeriod, 11.0);
  EXPECT_EQ(FakeFramesPresented(), 5);
}

TEST_F(FrameLoopTest, KeyWaitingAtTheTopOfAFrameEndsItUnreadBeforeTheClock) {
  Script.keysAtTop[2] = {'K'};
  EXPECT_EQ(RunLoop(), FrameLoopExit::TopOfFrame);
  EXPECT_EQ(FakeFramesPresented(), 2);
  EXPECT_TRUE(CallsStartingWith("console.ReadKey").empty());
  EXPECT_FALSE(OverlayOption);
  // base() of a reverse iterator points one past the element found, so one step back gives the
  // last Update itself. Of the two KeyWaiting calls after it, the first is the drain of frame 1
  // finding nothing and the second the test at the top of frame 2. The release of the surface
  // comes next, so no clock reading lies between.
  const auto lastUpdate = std::find(CallLog.rbegin(), CallLog.rend(), "console.Update").base() - 1;
  const std::vector<std::string> tail(lastUpdate, lastUpdate + 3);
  EXPECT_EQ(tail, (std::vector<std::string>{"console.Update", "console.KeyWaiting", "console.KeyWaiting"}));
  EXPECT_EQ(*(lastUpdate + 3), "release FrameSurface");
}

struct EndTestCase {
  const char* name;
  std::vector<uint32_t> clock;  // Timeline start, then one reading per frame
  int framesPresented;
  int32_t lastElapsed;
};

// The end test is "greater than 250000", made after the frame is presented. In the wrapping case
// the start lies 256 below 2^32 and the last reading is 250000, so the unsigned difference is
// 250256; the reading before it gives 240.
TEST_F(FrameLoopTest, ShowEndsAfterTheFirstWholeFramePastTheEnd) {
  const EndTestCase cases[] = {
      {"exactly the end goes on", {0, 250000, 250001}, 2, 250001},
      {"far past the end ends at once", {0, 999999}, 1, 999999},
      {"a clock that wraps past 2^32", {0xFFFFFF00u, 0xFFFFFFF0u, 0x0003D090u}, 2, 250256},
  };
  for (const EndTestCase& c : cases) {
    ResetFakePlatform();
    SetInitialValues(false);
    Script.clockReadings = c.clock;
    EXPECT_EQ(RunLoop(), FrameLoopExit::End) << c.name;
    EXPECT_EQ(FakeFramesPresented(), c.framesPresented) << c.name;
    EXPECT_EQ(ElapsedMs, c.lastElapsed) << c.name;
  }
}

TEST_F(FrameLoopTest, LastFrameHasItsKeysHandledBeforeTheShowEnds) {
  Script.clockReadings = {0, 250001};
  Script.keysAtDrain[0] = {'K'};
  EXPECT_EQ(RunLoop(), FrameLoopExit::End);
  EXPECT_TRUE(OverlayOption);
}

TEST_F(FrameLoopTest, RestartWithLoopingSetsSceneZeroAndANewTimelineAndKeepsTheRest) {
  // These differ from the start-up values on purpose: a restart that set everything back, instead
  // of only the scene and the timeline, would show in the checks below.
  LoopOption = true;
  SceneState = 1;
  LineColour = 0x123456;
  FigureRadius = 77;
  VertexCount = 4;
  FigureDepth = 2;
  FlashFlag = true;
  FlashPicture = 6;
  PulseAccumulator = 77.5f;
  ColourPeriod = 42.0;
  // Frame 0 ends the timeline; the restart reads the clock again; frame 1 is 10 ms into the new one.
  Script.clockReadings = {5, 250010, 300000, 300010};
  Script.keysAtDrain[0] = {'K'};
  Script.keysAtDrain[1] = {kEscapeKey};
  EXPECT_EQ(RunLoop(), FrameLoopExit::Escape);

  EXPECT_EQ(TimelineStart, 300000u);
  // Measured from the restart's own reading, 300010 - 300000, not from the first start at 5.
  EXPECT_EQ(ElapsedMs, 10);
  EXPECT_EQ(SceneState, 0);
  EXPECT_EQ(LineColour, 0x123456u);
  EXPECT_EQ(FigureRadius, 77);
  EXPECT_EQ(VertexCount, 4);
  EXPECT_EQ(FigureDepth, 2);
  EXPECT_TRUE(FlashFlag);
  EXPECT_EQ(FlashPicture, 6);
  EXPECT_EQ(PulseAccumulator, 77.5f);
  EXPECT_EQ(ColourPeriod, 42.0);
  // Switched on by the K in the frame that ended the first timeline, so the change outlives the
  // restart.
  EXPECT_TRUE(OverlayOption);
  // One reading for the start, one for frame 0, one for the restart and one for frame 1.
  EXPECT_EQ(CallsStartingWith("timeGetTime").size(), 4u);
}

TEST_F(FrameLoopTest, EachFrameAsksForTheSpectrumOfTheMusicStream) {
  Script.keysAtDrain[2] = {kEscapeKey};
  RunLoop();
  EXPECT_EQ(CallsStartingWith("BASS_ChannelGetData"),
            (std::vector<std::string>(3, "BASS_ChannelGetData(7,2147483650)")));
}
