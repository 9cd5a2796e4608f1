/*
 * Checks the dialog layer in two parts: the arithmetic that turns dialog units and font
 * measurements into pixels, and the behaviour when no display can be reached. The display tests
 * clear DISPLAY and WAYLAND_DISPLAY and do not restore them, so tests that run later in the same
 * process have no display either.
 */
#include "platform/gtk/gtk_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/window_ui.h"

TEST(DialogUnitsToPixels, ScalesByTheFontsBaseUnits) {
  // A horizontal unit is a quarter of base.x and a vertical unit an eighth of base.y. The 35x11
  // box at base 6x13 gives 52.5 by 17.875, hence 53x18.
  const struct {
    int x, y, width, height;
    DialogBaseUnits base;
    PixelRect expected;
  } cases[] = {
      {0, 0, 164, 29, {6, 13}, {0, 0, 246, 47}},     // The options dialog at a small font
      {88, 0, 35, 11, {6, 13}, {132, 0, 53, 18}},    // Its "sound" box: halves round up
      {0, 13, 164, 16, {8, 16}, {0, 26, 328, 32}},   // Its OK button at a larger font
      {130, 0, 32, 11, {7, 15}, {228, 0, 56, 21}},   // Its "kanji" box
  };
  for (const auto& rect : cases) {
    const PixelRect got = DialogUnitsToPixels(rect.x, rect.y, rect.width, rect.height, rect.base);
    EXPECT_TRUE(got.x == rect.expected.x && got.y == rect.expected.y && got.width == rect.expected.width &&
                got.height == rect.expected.height)
        << "units " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << " at base " << rect.base.x
        << "x" << rect.base.y << ": got " << got.x << "," << got.y << " " << got.width << "x" << got.height
        << ", expected " << rect.expected.x << "," << rect.expected.y << " " << rect.expected.width << "x"
        << rect.expected.height;
  }
}

TEST(BaseUnitsOf, AveragesTheAlphabetRoundingToNearest) {
  // The width is divided by 52 letters, so 337 and 338 sit on either side of the rounding point;
  // the height comes back unchanged.
  EXPECT_EQ(BaseUnitsOf(312, 13).x, 6);  // 6.0 per letter
  EXPECT_EQ(BaseUnitsOf(337, 13).x, 6);  // 6.48
  EXPECT_EQ(BaseUnitsOf(338, 13).x, 7);  // 6.5
  EXPECT_EQ(BaseUnitsOf(338, 13).y, 13);
}

static int ProcedureCalls = 0;

static DialogResult CountingProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t) {
  ++ProcedureCalls;
  return 1;
}

TEST(DialogBoxParamA, WithoutADisplayReturnsMinusOneAtOnce) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Two different ids give the same result, and the counter shows that the procedure was not
  // called for either.
  EXPECT_EQ(DialogBoxParamA(nullptr, 101, nullptr, CountingProcedure, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, 999, nullptr, CountingProcedure, 0), -1);
  EXPECT_EQ(ProcedureCalls, 0);
  // Calls on a dialog that is not up change nothing.
  EXPECT_EQ(IsDlgButtonChecked(nullptr, 1000), kButtonUnchecked);
  EXPECT_EQ(EndDialog(nullptr, 1), 0);
}

TEST(MessageBoxA, WithoutADisplayWritesCaptionAndTextToStandardError) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  MessageBoxA(nullptr, "BASS version 1.8 was not loaded", "Incorrect BASS.DLL", kMessageBoxOk);
  // The match is exact, so any other output to standard error during the call fails the test.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kira: Incorrect BASS.DLL: BASS version 1.8 was not loaded\n");
}
