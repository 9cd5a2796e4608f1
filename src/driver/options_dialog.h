#pragma once
// The options dialog's procedure: copies the four check boxes into the option flags.

#include "platform/window_ui.h"
#include "resources/dialog_ids.h"

// The dialog procedure: sets the boxes from the flags at init; OK ends with 1, Cancel with 0.
DialogResult OptionsDialogProc(WindowHandle dialog, uint32_t message, uintptr_t first, intptr_t second);
