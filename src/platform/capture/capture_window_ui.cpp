// The window UI of the capture platform: the options dialog is driven to match the
// command line, and message boxes go to standard error.

#include <cstdio>
#include <map>

#include "platform/capture/capture_platform.h"
#include "platform/window_ui.h"
#include "resources/dialog_ids.h"
#include "resources/dialog_templates.h"

CaptureSetup CaptureConfig;

static int kCaptureDialog;  // Its address is the handle of the dialog being driven

static struct {
  std::map<int, uint32_t> boxes;
  bool ended = false;
  DialogResult result = 0;
} Dialog;

void ResetCapturePlatform() {
  Dialog.boxes.clear();
  Dialog.ended = false;
  Dialog.result = 0;
  ResetCaptureAudio();
  ResetCaptureDisplay();
}

WindowHandle GetForegroundWindow() { return nullptr; }

int MessageBoxA(WindowHandle, const char* text, const char* caption, uint32_t) {
  std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
  return 1;
}

// How the command line wants the check box with this id left; false when the box is not an option.
static bool WantedState(int id, uint32_t& state) {
  const struct {
    int id;
    bool wanted;
  } wants[] = {
      {kFullscreenBox, CaptureConfig.fullscreen},
      {kSoundBox, CaptureConfig.sound},
      {kLoopBox, CaptureConfig.loop},
      {kOverlayBox, CaptureConfig.overlay},
  };
  for (const auto& want : wants) {
    if (id == want.id) {
      state = want.wanted ? kButtonChecked : kButtonUnchecked;
      return true;
    }
  }
  return false;
}

DialogResult DialogBoxParamA(InstanceHandle, int templateId, WindowHandle, DialogProcedure procedure, intptr_t initParam) {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
  if (dialogTemplate == nullptr || procedure == nullptr) return -1;
  WindowHandle dialog = &kCaptureDialog;
  Dialog.boxes.clear();
  Dialog.ended = false;
  procedure(dialog, kInitDialogMessage, 0, initParam);
  // A user clicks each box that differs from the command line: the box toggles, then
  // its command arrives, as with any automatic check box.
  for (int i = 0; i < dialogTemplate->controlCount && !Dialog.ended; ++i) {
    const DialogControl& control = dialogTemplate->controls[i];
    uint32_t wanted = kButtonUnchecked;
    if (control.kind != ControlKind::CheckBox || !WantedState(control.id, wanted)) continue;
    if (Dialog.boxes[control.id] == wanted) continue;
    Dialog.boxes[control.id] = wanted;
    procedure(dialog, kCommandMessage, static_cast<uintptr_t>(control.id), 0);
  }
  if (!Dialog.ended) procedure(dialog, kCommandMessage, static_cast<uintptr_t>(kOkCommand), 0);
  return Dialog.ended ? Dialog.result : -1;
}

int CheckDlgButton(WindowHandle, int id, uint32_t check) {
  Dialog.boxes[id] = check == kButtonChecked ? kButtonChecked : kButtonUnchecked;
  return 1;
}

uint32_t IsDlgButtonChecked(WindowHandle, int id) {
  const auto box = Dialog.boxes.find(id);
  return box == Dialog.boxes.end() ? kButtonUnchecked : box->second;
}

int EndDialog(WindowHandle, DialogResult result) {
  Dialog.ended = true;
  Dialog.result = result;
  return 1;
}
