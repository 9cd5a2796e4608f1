/*
 * Checks the two sources of the show's starting state: the fixed values set by SetInitialValues
 * and the colour period and pulse gain that ReadParameters takes from a small file. Both write to
 * globals, so the tests first put other values there and then look at what was replaced. The file
 * cases write real files under relative names, and on POSIX systems also links, a folder and a
 * FIFO. ParametersPath selects the file that is read.
 */
#include "driver/initial_values.h"

// The start-up values of the show and the reading of the parameters file.

#include <chrono>
#include <filesystem>
#include <cmath>
#include <functional>
#include <future>

#include "common/numbers.h"
#include "render/frame_composer.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show_fixture.h"

struct ParametersCase {
  const char* name;
  bool present;
  std::vector<unsigned char> bytes;
  int periodSteps;  // ColourPeriod = periodSteps * pi
  int gain;
};

TEST_F(ShowTest, ParametersFileGivesColourPeriodAndPulseGain) {
  // Each byte is taken as signed and its magnitude doubled: 0x80 is -128 and gives 256, 0xFF is -1
  // and gives 2. The first byte sets the period in steps of pi, the second the gain. A byte
  // missing from an existing file counts as 194, whereas a missing file gives 200 for both.
  const ParametersCase cases[] = {
      {"no file", false, {}, 200, 200},
      {"empty file", true, {}, 194, 194},
      {"one byte", true, {10}, 20, 194},
      {"three bytes, the third unread", true, {3, 4, 99}, 6, 8},
      {"0x80 is -128", true, {0x80, 0x80}, 256, 256},
      {"0xFF is -1", true, {0xFF, 0xFF}, 2, 2},
      {"zero", true, {0x00, 0x00}, 0, 0},
      {"a line break byte is read as it stands", true, {'\n', '\r'}, 20, 26},
  };
  for (const ParametersCase& c : cases) {
    // Removes the previous case's file, which would otherwise be read in the "no file" case.
    std::filesystem::remove(kParametersFile);
    if (c.present) WriteFile(kParametersFile, c.bytes);
    // No case expects -1, so a value that ReadParameters left untouched cannot pass.
    ColourPeriod = -1.0;
    PulseGain = -1;
    ReadParameters();
    EXPECT_EQ(ColourPeriod, static_cast<double>(c.periodSteps) * kPi) << c.name;
    EXPECT_EQ(PulseGain, c.gain) << c.name;
  }
}

#ifndef _WIN32
// FIFOs and links to devices are of POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Only a regular file (or a link to one) is read; anything else of that name counts as
// no file, and none of them may block: a FIFO's open would wait for a writer for ever.
TEST_F(ShowTest, OnlyARegularFileNamedLikeTheParametersFileIsRead) {
  struct NameCase {
    const char* name;
    std::function<void()> make;
    int periodSteps;
    int gain;
  };
  const NameCase cases[] = {
      {"a folder", [] { std::filesystem::create_directory(kParametersFile); }, 200, 200},
      {"a FIFO", [] { ASSERT_EQ(mkfifo(kParametersFile, 0600), 0); }, 200, 200},
      {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", kParametersFile); }, 200, 200},
      {"a dangling link", [] { std::filesystem::create_symlink("nowhere.txt", kParametersFile); }, 200, 200},
      {"a link to a regular file",
       [] {
         WriteFile("real.txt", {5, 6});
         std::filesystem::create_symlink("real.txt", kParametersFile);
       },
       10, 12},
  };
  for (const NameCase& c : cases) {
    // Removes a link itself and not its target, so the device behind one is not touched; the
    // folder can go this way because it is empty.
    std::filesystem::remove(kParametersFile);
    c.make();
    ColourPeriod = -1.0;
    PulseGain = -1;
    // Runs on a thread of its own so that a blocked read can be noticed after 20 seconds. The
    // future's destructor waits for that thread, so a blocked reader has to be released before the
    // test can go on.
    auto reading = std::async(std::launch::async, ReadParameters);
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Hand the blocked reader a writer, so that the failure ends instead of hanging.
      const int writer = open(kParametersFile, O_WRONLY | O_NONBLOCK);
      // A non-blocking open for writing succeeds on a FIFO only while a reader has it open or is
      // waiting to; otherwise it fails and there is nothing to close.
      if (writer >= 0) close(writer);
      ADD_FAILURE() << c.name << ": reading the parameters did not return";
      reading.wait();
      continue;
    }
    EXPECT_EQ(ColourPeriod, static_cast<double>(c.periodSteps) * kPi) << c.name;
    EXPECT_EQ(PulseGain, c.gain) << c.name;
  }
}
#endif

TEST_F(ShowTest, ParametersComeFromTheFileAHostProgramNames) {
  // The default file exists too, with other bytes, so 14 and 18 can only have come from the named
  // one.
  WriteFile(kParametersFile, {1, 1});
  WriteFile("elsewhere.txt", {7, 9});
  ParametersPath = "elsewhere.txt";
  ReadParameters();
  // Put back before the checks, because the path is global and later tests read the default name.
  ParametersPath = kParametersFile;
  EXPECT_EQ(ColourPeriod, 14 * kPi);
  EXPECT_EQ(PulseGain, 18);
}

TEST_F(ShowTest, InitialValuesAreSetBeforeAnythingElse) {
  // Everything is first moved away from its expected value, so that each check below proves an
  // assignment and not a value that was already there.
  FullscreenOption = false;
  SoundOption = false;
  LoopOption = true;
  OverlayOption = true;
  LineColour = 1;
  SceneState = 5;
  FlashFlag = true;
  FlashPicture = 3;
  ClearRequest = true;
  PulseAccumulator = 9.0f;
  FigureRadius = 9;
  VertexCount = 4;
  FigureDepth = 2;
  SpectrumBuffer[393] = 1.0f;
  PolygonMultiplier = 7;
  NextRandom();

  SetInitialValues(true);
  EXPECT_TRUE(FullscreenOption);
  EXPECT_TRUE(SoundOption);
  EXPECT_FALSE(LoopOption);
  EXPECT_FALSE(OverlayOption);
  EXPECT_TRUE(DiagnosticSwitch);
  EXPECT_EQ(LineColour, 0x550000u);
  EXPECT_EQ(SceneState, 0);
  EXPECT_FALSE(FlashFlag);
  EXPECT_EQ(FlashPicture, 0);
  EXPECT_FALSE(ClearRequest);
  EXPECT_EQ(PulseAccumulator, 0.0f);
  EXPECT_EQ(FigureRadius, 0);
  EXPECT_EQ(VertexCount, 7);
  EXPECT_EQ(FigureDepth, 1);
  EXPECT_EQ(SpectrumBuffer[393], 0.0f);
  EXPECT_EQ(PolygonMultiplier, 2);
  EXPECT_EQ(RandomState, 1u);
}
