#pragma once
// The Windows calls behind the window UI seam, wrapped in plain C: the seam's own
// declarations share their names with the system's, so the two never meet in one file.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The real dialog manager on the dialog resource templateId of this program; -1 when it cannot be made.
intptr_t Win32DialogBoxParam(int templateId, void* owner, void* procedure, intptr_t initParam);
// CheckDlgButton of the system.
int Win32CheckDlgButton(void* dialog, int id, uint32_t check);
// IsDlgButtonChecked of the system.
uint32_t Win32IsDlgButtonChecked(void* dialog, int id);
// EndDialog of the system.
int Win32EndDialog(void* dialog, intptr_t result);
// MessageBoxA of the system.
int Win32MessageBox(void* owner, const char* text, const char* caption, uint32_t type);
// GetForegroundWindow of the system.
void* Win32ForegroundWindow(void);
// timeGetTime of the system (winmm), at its finest period.
uint32_t Win32Milliseconds(void);
// Collects what the program writes to stderr when it has no console, for Win32ShowReports.
void Win32CollectReports(void);
// Shows the collected reports in one message box, if there were any.
void Win32ShowReports(void);

#ifdef __cplusplus
}
#endif
