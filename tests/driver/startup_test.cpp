// Start-up, the three teardowns, the kit error handler and the exit codes, as calls
// on the fake platform in the order they are made.

#include <algorithm>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/frame_loop.h"
#include "driver/options_dialog.h"
#include "show_fixture.h"

using Log = std::vector<std::string>;

// The calls from the version check to the first clock reading, with the options at their initial
// values and the dialog accepted. The audio is set up before the dialog and the display opened
// after it; the clock is read last. A test that compares with this must script 1000 as the first
// reading.
static const Log kStartUpCalls = {
    "BASS_GetVersion",
    "GetForegroundWindow",
    "BASS_Init(-1,44100,0)",
    "BASS_StreamCreateFile(false,qx-kirara.ogg,0,0,0)",
    "DialogBoxParamA(101,null,0)",
    "CheckDlgButton(1001,1)",
    "CheckDlgButton(1000,1)",
    "CheckDlgButton(1002,0)",
    "CheckDlgButton(1004,0)",
    "EndDialog(1)",
    "console.Create",
    "format.Create(32,FF0000,00FF00,0000FF,0)",
    "console.Option(fullscreen output)",
    "console.Option(hide cursor)",
    "console.Open(kira,1024,768,0)",
    "console.Width",
    "console.Height",
    "surface.Create(1024,768)",
    "BASS_Start",
    "BASS_StreamPlay(1,false,4)",
    "timeGetTime=1000",
};

// One frame after that start: key poll, clock, spectrum, drawing between Lock and Unlock, copy,
// present. The script's second reading has to be 1016.
static const Log kOneFrame = {
    "console.KeyWaiting",  "timeGetTime=1016", "BASS_ChannelGetData(1,2147483650)",
    "surface.Lock",        "surface.Unlock",   "surface.CopyTo",
    "console.Update",
};

TEST_F(ShowTest, EscapeRunsStartUpThenClosesBeforeStoppingAudioAndReleasesNewestFirst) {
  Script.clockReadings = {1000, 1016};
  // Index 0 queues the key while the first frame is presented, so the poll after the update finds
  // it, not one at the top of a frame.
  Script.keysAtDrain[0] = {kEscapeKey};
  EXPECT_EQ(Run(), kExitNormal);

  Log expected = kStartUpCalls;
  expected.insert(expected.end(), kOneFrame.begin(), kOneFrame.end());
  // The key that ended the show is still held while the console closes and the audio stops. It is
  // released next, then the surface, the format and the console, in the reverse of the order they
  // were made.
  const Log teardown = {"console.KeyWaiting", "console.ReadKey",     "key.Code",           "console.Close",
                        "BASS_Stop",          "BASS_Free",           "release KeyPress(27)", "release FrameSurface",
                        "release PixelFormat", "release DisplayConsole"};
  expected.insert(expected.end(), teardown.begin(), teardown.end());
  EXPECT_EQ(CallLog, expected);
}

struct TeardownCase {
  const char* name;
  std::vector<uint32_t> clock;
  std::map<int, std::vector<int>> keysAtTop;
  Log tail;  // The log from the last "console.Update" on
};

TEST_F(ShowTest, EachExitHasItsTeardown) {
  // At 250001 ms the frame is still presented and the keys polled once before the normal closing.
  // In the second row the first poll finds no key; the one after a presented frame finds Q, and
  // the run ends without console.Close, BASS_Stop or BASS_Free.
  const TeardownCase cases[] = {
      {"end of the show", {0, 250001}, {}, {"console.Update", "console.KeyWaiting", "console.Close", "BASS_Stop",
                                            "BASS_Free", "release FrameSurface", "release PixelFormat",
                                            "release DisplayConsole"}},
      {"key waiting at the top of a frame", {0, 10, 20}, {{1, {'Q'}}},
       {"console.Update", "console.KeyWaiting", "console.KeyWaiting", "release FrameSurface", "release PixelFormat",
        "release DisplayConsole"}},
  };
  for (const TeardownCase& c : cases) {
    // SetUp runs once for the whole test, so each row has to start afresh here: the log, the
    // counts and the queued keys of the last run would otherwise carry over.
    ResetFakePlatform();
    SetInitialValues(false);
    Script.clockReadings = c.clock;
    Script.keysAtTop = c.keysAtTop;
    EXPECT_EQ(Run(), kExitNormal) << c.name;
    const auto updates = CallsStartingWith("console.Update");
    ASSERT_FALSE(updates.empty()) << c.name;
    Log tail;
    // The comparison comes before the decrement, so i visits 0 and the loop ends there instead of
    // wrapping round.
    for (size_t i = CallLog.size(); i-- > 0;) {
      if (CallLog[i] == "console.Update") {
        tail.assign(CallLog.begin() + static_cast<long>(i), CallLog.end());
        break;
      }
    }
    EXPECT_EQ(tail, c.tail) << c.name;
  }
}

struct KitErrorCase {
  const char* name;
  const char* operation;
  // Counted from 1: 3 on surface.Lock lets two frames pass and fails in the third.
  int call;
  Log tail;  // The log from the failing call on
};

TEST_F(ShowTest, KitErrorReleasesWhatIsHeldNewestFirstWithoutClosingOrStoppingAudio) {
  // Each tail lists what was held at the failure. When console.Open throws, no surface exists yet,
  // so the format and the console are all there is to release. The key code row fails on K, 75,
  // after the first frame; the close row gets past that and fails on Escape, 27, after the fourth.
  const KitErrorCase cases[] = {
      {"console open", "console.Open", 1,
       {"console.Open(kira,1024,768,0)", "release PixelFormat", "release DisplayConsole",
        "report(fake: console.Open failed)"}},
      {"third lock", "surface.Lock", 3,
       {"surface.Lock", "release FrameSurface", "release PixelFormat", "release DisplayConsole",
        "report(fake: surface.Lock failed)"}},
      {"key code while a key is held", "key.Code", 1,
       {"key.Code", "release KeyPress(75)", "release FrameSurface", "release PixelFormat", "release DisplayConsole",
        "report(fake: key.Code failed)"}},
      {"console close in the Escape exit", "console.Close", 1,
       {"console.Close", "release KeyPress(27)", "release FrameSurface", "release PixelFormat",
        "release DisplayConsole", "report(fake: console.Close failed)"}},
  };
  for (const KitErrorCase& c : cases) {
    ResetFakePlatform();
    SetInitialValues(false);
    Script.failOperation = c.operation;
    Script.failOnCall = c.call;
    Script.keysAtDrain[0] = {'K'};
    Script.keysAtDrain[3] = {kEscapeKey};
    EXPECT_EQ(Run(true), kExitFailed) << c.name;

    // The last call of the operation is the one that threw.
    Log tail;
    for (size_t i = CallLog.size(); i-- > 0;) {
      // A prefix match, because entries such as console.Open carry their details in brackets.
      if (CallLog[i].rfind(c.operation, 0) == 0) {
        tail.assign(CallLog.begin() + static_cast<long>(i), CallLog.end());
        break;
      }
    }
    EXPECT_EQ(tail, c.tail) << c.name;
    EXPECT_TRUE(CallsStartingWith("BASS_Stop").empty()) << c.name;
    // The whole file must be this one message, so nothing from the previous row's run may remain
    // in it.
    EXPECT_EQ(ReadFile("out.txt"), std::string("fake: ") + c.operation + " failed") << c.name;
  }
}

TEST_F(ShowTest, WrongVersionShowsTheMessageAndEndsAsAFailureWithNothingReleased) {
  Script.version = 0x80002;
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(CallLog, (Log{"BASS_GetVersion", "MessageBoxA(null,BASS version 1.8 was not loaded,Incorrect BASS.DLL,0)"}));
}

TEST_F(ShowTest, CancelEndsWithOneAfterTheAudioWasSetUpAndNeverOpensTheDisplay) {
  Script.dialogCommand = kCancelCommand;
  Script.dialogClicks = {kLoopBox};
  EXPECT_EQ(Run(), kExitCancelled);
  // With EndDialog as the last entry, neither BASS_Stop nor BASS_Free is called on this way out.
  EXPECT_EQ(CallLog.back(), "EndDialog(0)");
  EXPECT_EQ(CallsStartingWith("BASS_Init").size(), 1u);
  EXPECT_TRUE(CallsStartingWith("console").empty());
}

TEST_F(ShowTest, DialogThatCannotBeCreatedGoesOnWithTheInitialOptions) {
  // The fake then returns -1 without calling the dialog procedure, and the show must not take that
  // for Cancel.
  Script.dialogUnavailable = true;
  Script.keysAtTop[0] = {'Q'};
  EXPECT_EQ(Run(), kExitNormal);
  EXPECT_EQ(CallsStartingWith("console.Option"), (Log{"console.Option(fullscreen output)", "console.Option(hide cursor)"}));
  EXPECT_TRUE(CallsStartingWith("BASS_SetVolume").empty());
}

TEST_F(ShowTest, DialogChoicesReachTheConsoleAndTheVolume) {
  // Both boxes start ticked, so one click each turns them off.
  Script.dialogClicks = {kFullscreenBox, kSoundBox};
  Script.keysAtTop[0] = {'Q'};
  EXPECT_EQ(Run(), kExitNormal);
  EXPECT_EQ(CallsStartingWith("console.Option"), (Log{"console.Option(windowed output)", "console.Option(hide cursor)"}));
  EXPECT_EQ(CallsStartingWith("BASS_SetVolume"), (Log{"BASS_SetVolume(0)"}));
  // A silent show still plays and analyses the music.
  EXPECT_EQ(CallsStartingWith("BASS_StreamPlay"), (Log{"BASS_StreamPlay(1,false,4)"}));
}

TEST_F(ShowTest, AudioFailuresAreWrittenToTheLogAndTheShowGoesOn) {
  Script.initSucceeds = false;
  // A handle of 0 is the failed stream; the run goes on with it and still asks it for a spectrum,
  // as the last check shows.
  Script.stream = 0;
  Script.streamErrorCode = 2;
  Script.playSucceeds = false;
  Script.playErrorCode = 5;
  Script.keysAtDrain[0] = {kEscapeKey};
  EXPECT_EQ(Run(true), kExitNormal);
  // The 2 must be read before BASS_StreamPlay fails, which replaces it with 5 as the last error.
  EXPECT_EQ(ReadFile("out.txt"),
            "bass fucked up on init\nbass fucked up on streamcreate 2\n\nthe time is now - 0 - 5,5\n");
  EXPECT_EQ(CallsStartingWith("BASS_ChannelGetData"), (Log{"BASS_ChannelGetData(0,2147483650)"}));
}

TEST_F(ShowTest, NoLogIsCreatedWithDiagnosticsOff) {
  Script.initSucceeds = false;
  Script.failOperation = "console.Open";
  EXPECT_EQ(Run(false), kExitFailed);
  EXPECT_FALSE(std::filesystem::exists("out.txt"));
}

TEST_F(ShowTest, LogThatCannotBeCreatedLetsTheShowRun) {
  // A folder of this name makes opening the file for writing fail, and the failed init gives the
  // show something to log without a log.
  std::filesystem::create_directory("out.txt");
  Script.initSucceeds = false;
  Script.keysAtDrain[0] = {kEscapeKey};
  EXPECT_EQ(Run(true), kExitNormal);
  EXPECT_EQ(FakeFramesPresented(), 1);
}

TEST_F(ShowTest, MusicComesFromTheFileTheHostProgramNames) {
  MusicPath = "/elsewhere/song.ogg";
  Script.dialogCommand = kCancelCommand;
  Run();
  // MusicPath outlives the run, so it is set back for the tests that follow.
  MusicPath = kMusicFile;
  EXPECT_EQ(CallsStartingWith("BASS_StreamCreateFile"), (Log{"BASS_StreamCreateFile(false,/elsewhere/song.ogg,0,0,0)"}));
}

TEST_F(ShowTest, UnplayableMusicIsReportedOnceBeforeTheDialog) {
  // Writes into the same log as the fakes, so its place among their calls can be compared.
  MusicFailureReport = [](const char* path, int code) {
    CallLog.push_back("report(" + std::string(path) + "," + std::to_string(code) + ")");
  };
  Script.dialogCommand = kCancelCommand;
  Run();
  EXPECT_TRUE(CallsStartingWith("report").empty()) << "a stream that opened was reported";

  // The script stays as it was, so the second run differs from the first in its stream alone.
  CallLog.clear();
  Script.stream = 0;
  Script.streamErrorCode = kAudioErrorFileFormat;
  Run();
  MusicFailureReport = nullptr;
  const std::string report = "report(qx-kirara.ogg," + std::to_string(kAudioErrorFileFormat) + ")";
  EXPECT_EQ(CallsStartingWith("report"), (Log{report}));
  const auto at = [&](const std::string& call) { return std::find(CallLog.begin(), CallLog.end(), call) - CallLog.begin(); };
  EXPECT_LT(at(report), at("DialogBoxParamA(101,null,0)"));
}

// The program's choices tick the dialog's boxes beforehand; without the dialog the show
// starts at once with them.
TEST_F(ShowTest, PresetChoicesTickTheDialogOrReplaceIt) {
  // Fullscreen and sound off, loop and overlay on, the dialog still shown.
  ShowPresets = {false, false, true, true, false};
  Script.dialogCommand = kCancelCommand;
  EXPECT_EQ(Run(), kExitCancelled);
  EXPECT_EQ(CallsStartingWith("CheckDlgButton"),
            (Log{"CheckDlgButton(1001,0)", "CheckDlgButton(1000,0)", "CheckDlgButton(1002,1)", "CheckDlgButton(1004,1)"}));

  CallLog.clear();
  ShowPresets.skipDialog = true;
  // The cancelled run presented no frame, so index 0 is still the next one.
  Script.keysAtDrain[0] = {kEscapeKey};
  const int status = Run();
  ShowPresets = {};
  EXPECT_EQ(status, kExitNormal);
  EXPECT_TRUE(CallsStartingWith("DialogBoxParamA").empty());
  EXPECT_EQ(CallsStartingWith("console.Option"), (Log{"console.Option(windowed output)", "console.Option(hide cursor)"}));
  EXPECT_EQ(CallsStartingWith("BASS_SetVolume"), (Log{"BASS_SetVolume(0)"}));
  EXPECT_TRUE(LoopOption);
  EXPECT_TRUE(OverlayOption);
}

// A command line's pacing and sound delay reach the display kit and the audio library
// before the show starts; a rate not given leaves the kit's own.
TEST_F(ShowTest, TheCommandLinesRateAndDelayReachThePlatform) {
  ShowArguments arguments;
  arguments.rate = 30;
  arguments.audioDelayMs = -150;
  Script.dialogCommand = kCancelCommand;
  EXPECT_EQ(RunShowAsChosen(arguments, kMusicFile), kExitCancelled);
  EXPECT_EQ(CallsStartingWith("SetShowRate"), (Log{"SetShowRate(30)"}));
  EXPECT_EQ(CallsStartingWith("SetAudioDelayMs"), (Log{"SetAudioDelayMs(-150)"}));

  CallLog.clear();
  // The delay is passed on even when it is 0, unlike the rate, for which 0 means not given.
  EXPECT_EQ(RunShowAsChosen(ShowArguments{}, kMusicFile), kExitCancelled);
  MusicPath = kMusicFile;
  EXPECT_TRUE(CallsStartingWith("SetShowRate").empty());
  EXPECT_EQ(CallsStartingWith("SetAudioDelayMs"), (Log{"SetAudioDelayMs(0)"}));
}
