// The window UI seam on the Windows dialog manager: the options dialog is dialog
// resource 101 of the program (options_dialog.rc), run by the system with the show's
// procedure; the message box is the system's. kira.exe has no console of
// its own: it writes to the console it was started from, and without one what it would
// write to stderr is shown in a message box when it ends.

#include <cstdlib>

#include "platform/win32/win32_system.h"
#include "platform/window_ui.h"

namespace {
// Set up before main, so that every report of the program is collected.
struct ReportCollector {
  ReportCollector() {
    Win32CollectReports();
    std::atexit(Win32ShowReports);
  }
};
const ReportCollector Collector;
}  // namespace

DialogResult DialogBoxParamA(InstanceHandle, int templateId, WindowHandle owner, DialogProcedure procedure,
                             intptr_t initParam) {
  if (procedure == nullptr) return -1;
  return Win32DialogBoxParam(templateId, owner, reinterpret_cast<void*>(procedure), initParam);
}

int CheckDlgButton(WindowHandle dialog, int id, uint32_t check) { return Win32CheckDlgButton(dialog, id, check); }

uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) { return Win32IsDlgButtonChecked(dialog, id); }

int EndDialog(WindowHandle dialog, DialogResult result) { return Win32EndDialog(dialog, result); }

int MessageBoxA(WindowHandle owner, const char* text, const char* caption, uint32_t type) {
  return Win32MessageBox(owner, text, caption, type);
}

WindowHandle GetForegroundWindow() { return Win32ForegroundWindow(); }
