// The options dialog's procedure, driven by the fake dialog manager's messages.

#include "driver/options_dialog.h"
#include "show_fixture.h"

// The clicks are delivered in order and then the command that closes the dialog. The four flags
// are the values expected afterwards.
struct DialogCase {
  const char* name;
  std::vector<int> clicks;
  int command;
  DialogResult result;
  bool fullscreen, sound, loop, overlay;
};

// Fullscreen and sound start on, loop and overlay off, and each click turns its box over. The
// flags follow at once and Cancel does not take them back: sound stays off in that case although
// the result is 0. An id that belongs to no box changes nothing.
TEST_F(ShowTest, DialogBoxesFollowTheClicksIntoTheFlags) {
  const DialogCase cases[] = {
      {"OK at once", {}, kOkCommand, 1, true, true, false, false},
      {"each box once", {kFullscreenBox, kSoundBox, kLoopBox, kOverlayBox}, kOkCommand, 1, false, false, true, true},
      {"a box twice", {kLoopBox, kLoopBox}, kOkCommand, 1, true, true, false, false},
      {"Cancel after clicks", {kSoundBox}, kCancelCommand, 0, true, false, false, false},
      {"a command of another id", {1003}, kOkCommand, 1, true, true, false, false},
  };
  for (const DialogCase& c : cases) {
    ResetFakePlatform();
    SetInitialValues(false);
    Script.dialogClicks = c.clicks;
    Script.dialogCommand = c.command;
    EXPECT_EQ(DialogBoxParamA(nullptr, kOptionsDialogTemplate, nullptr, OptionsDialogProc, 0), c.result) << c.name;
    EXPECT_EQ(FullscreenOption, c.fullscreen) << c.name;
    EXPECT_EQ(SoundOption, c.sound) << c.name;
    EXPECT_EQ(LoopOption, c.loop) << c.name;
    EXPECT_EQ(OverlayOption, c.overlay) << c.name;
  }
}

TEST_F(ShowTest, DialogInitSetsTheBoxesInOrderAndAsksForTheFirstFocus) {
  // Set so that the boxes do not all mirror the defaults: box 1002 must be checked from the flag
  // while 1004 stays clear.
  LoopOption = true;
  // In Windows, returning nonzero for this message lets the system give the focus to the dialog's
  // first control.
  EXPECT_EQ(OptionsDialogProc(nullptr, kInitDialogMessage, 0, 0), 1);
  EXPECT_EQ(CallLog, (std::vector<std::string>{"CheckDlgButton(1001,1)", "CheckDlgButton(1000,1)",
                                               "CheckDlgButton(1002,1)", "CheckDlgButton(1004,0)"}));
}

TEST_F(ShowTest, DialogCommandReadsOnlyTheLowWordAndOtherMessagesAreLeftAlone) {
  // A notification code in the high word does not change which control spoke.
  EXPECT_EQ(OptionsDialogProc(nullptr, kCommandMessage, (5u << 16) | kOkCommand, 0), 0);
  EXPECT_EQ(CallLog, (std::vector<std::string>{"EndDialog(1)"}));
  CallLog.clear();
  // The parameter carries Cancel's id, so only the message number keeps the dialog from being
  // ended here.
  EXPECT_EQ(OptionsDialogProc(nullptr, 0x0010, kCancelCommand, 0), 0);
  EXPECT_TRUE(CallLog.empty());
}

TEST_F(ShowTest, OnlyACheckedBoxCountsAsOn) {
  // A third state of a box (2) is not "checked".
  CheckDlgButton(nullptr, kSoundBox, 2);
  // The click makes the procedure read the box's state again, and the state 2 must turn the flag
  // off.
  OptionsDialogProc(nullptr, kCommandMessage, kSoundBox, 0);
  EXPECT_FALSE(SoundOption);
}

TEST_F(ShowTest, CancelInTheDialogEndsTheProgramWithOne) {
  // Goes through the whole program instead of the procedure alone, so the dialog's result has to
  // reach the exit code.
  Script.dialogCommand = kCancelCommand;
  EXPECT_EQ(Run(), kExitCancelled);
}
