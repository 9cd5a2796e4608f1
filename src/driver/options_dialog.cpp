#include "driver/options_dialog.h"

#include "show/show_values.h"

// The check boxes in the order the dialog sets them up, with the flag each one shows.
static const struct {
  int id;
  bool* flag;
} kOptionBoxes[] = {
    {kFullscreenBox, &FullscreenOption},
    {kSoundBox, &SoundOption},
    {kLoopBox, &LoopOption},
    {kOverlayBox, &OverlayOption},
};

DialogResult OptionsDialogProc(WindowHandle dialog, uint32_t message, uintptr_t first, intptr_t) {
  if (message == kInitDialogMessage) {
    for (const auto& box : kOptionBoxes) CheckDlgButton(dialog, box.id, *box.flag ? kButtonChecked : kButtonUnchecked);
    return 1;  // Lets the platform set the first focus
  }
  if (message != kCommandMessage) return 0;

  const int id = static_cast<int>(first & 0xFFFF);
  if (id == kOkCommand) {
    EndDialog(dialog, 1);
  } else if (id == kCancelCommand) {
    EndDialog(dialog, 0);
  } else {
    for (const auto& box : kOptionBoxes) {
      if (box.id == id) *box.flag = IsDlgButtonChecked(dialog, id) == kButtonChecked;
    }
  }
  return 0;
}
