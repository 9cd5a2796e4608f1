// The window UI in the browser: the options dialog is a form on the page built from the
// dialog template (caption, controls in tab order), run modally by yielding to the
// browser until the user acts; the message box is a notice on the page, and so is the
// program's end.

#include "platform/program_end.h"
#include "platform/trace_rows.h"
#include "platform/web/web_page.h"
#include "platform/window_ui.h"
#include "resources/dialog_templates.h"

constexpr DialogResult kDialogUnavailable = -1;  // DialogBoxParamA's answer when no dialog can be made

// The one dialog the page shows at a time; its address is the dialog's handle.
static struct {
  bool live = false;
  bool ended = false;
  DialogResult result = 0;
} Dialog;

static bool IsLiveDialog(WindowHandle dialog) { return Dialog.live && dialog == &Dialog; }

DialogResult DialogBoxParamA(InstanceHandle, int templateId, WindowHandle, DialogProcedure procedure,
                             intptr_t initParam) {
  const DialogTemplate* layout = FindDialogTemplate(templateId);
  if (layout == nullptr || procedure == nullptr || Dialog.live) return kDialogUnavailable;
  kira_dialog_open(layout->caption);
  for (int n = 0; n < layout->controlCount; ++n) {
    const DialogControl& control = layout->controls[n];
    kira_dialog_add(control.id, control.text, control.kind == ControlKind::CheckBox ? 1 : 0,
                    (control.style & kStyleTabStop) != 0 ? 1 : 0, control.x, control.y, control.width, control.height);
  }
  Dialog = {true, false, 0};
  WindowHandle handle = &Dialog;
  // A procedure that answers the initialisation with true leaves the first focus to us.
  if (procedure(handle, kInitDialogMessage, 0, initParam) != 0) {
    for (int n = 0; n < layout->controlCount; ++n) {
      if ((layout->controls[n].style & kStyleTabStop) == 0) continue;
      kira_dialog_focus(layout->controls[n].id);
      break;
    }
  }
  // Each toggle, OK and Cancel reach the procedure as commands, as from a dialog manager.
  while (!Dialog.ended) {
    const int command = kira_dialog_next_command();
    procedure(handle, kCommandMessage, static_cast<uintptr_t>(command), 0);
  }
  kira_dialog_close();
  Dialog.live = false;
  return Dialog.result;
}

int CheckDlgButton(WindowHandle dialog, int id, uint32_t check) {
  if (!IsLiveDialog(dialog)) return 0;
  kira_dialog_set(id, check == kButtonChecked ? 1 : 0);
  return 1;
}

uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  if (!IsLiveDialog(dialog)) return kButtonUnchecked;
  return kira_dialog_get(id) != 0 ? kButtonChecked : kButtonUnchecked;
}

int EndDialog(WindowHandle dialog, DialogResult result) {
  if (!IsLiveDialog(dialog)) return 0;
  Dialog.ended = true;
  Dialog.result = result;
  return 1;
}

int MessageBoxA(WindowHandle, const char* text, const char* caption, uint32_t) {
  kira_message_box(text != nullptr ? text : "", caption != nullptr ? caption : "");
  return kOkCommand;
}

WindowHandle GetForegroundWindow() { return nullptr; }

void ProgramEnded(int status) { kira_page_ended(status); }

void OfferTraceRow(const char* row) { kira_trace_row(row); }
