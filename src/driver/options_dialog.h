#pragma once
// The options dialog's procedure: copies the four check boxes into the option flags.

#include "platform/window_ui.h"

constexpr int kOptionsDialogTemplate = 101;  // Template id of the options dialog
constexpr int kSoundBox = 1000;              // Check box "sound"
constexpr int kFullscreenBox = 1001;         // Check box "fullscreen"
constexpr int kLoopBox = 1002;               // Check box "loop"
constexpr int kOverlayBox = 1004;            // Check box "kanji"

// The dialog procedure: sets the boxes from the flags at init; OK ends with 1, Cancel with 0.
DialogResult OptionsDialogProc(WindowHandle dialog, uint32_t message, uintptr_t first, intptr_t second);
