#pragma once
// What the show needs of a window system: the modal options dialog, a message box and
// the foreground window (the clock has a header of its own, clock.h). Four
// implementations stand behind these declarations, chosen at link time: gtk/ on Linux,
// win32/ on Windows, the page's form (web/), capture/; and the test fake.

#include <cstdint>

using WindowHandle = void*;    // Opaque window of the window system; null is valid
using InstanceHandle = void*;  // The program's module, used to find dialog templates
using DialogResult = intptr_t; // What a dialog ends with, and what dialog procedures return

// A dialog procedure: (dialog, message, first parameter, second parameter) -> result.
using DialogProcedure = DialogResult (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);

constexpr uint32_t kInitDialogMessage = 0x0110;  // Sent once before the dialog is shown
constexpr uint32_t kCommandMessage = 0x0111;     // A control was used; low 16 bits of the first parameter hold its id
constexpr int kOkCommand = 1;                    // Command id of Return and of the OK button
constexpr int kCancelCommand = 2;                // Command id the dialog manager sends on Escape
constexpr uint32_t kButtonUnchecked = 0;         // Check box state: clear
constexpr uint32_t kButtonChecked = 1;           // Check box state: ticked
constexpr uint32_t kMessageBoxOk = 0;            // Message box with an OK button only

// Runs the modal dialog built from template templateId; returns the EndDialog value, or -1 when it cannot be created.
DialogResult DialogBoxParamA(InstanceHandle instance, int templateId, WindowHandle owner, DialogProcedure procedure, intptr_t initParam);
// Sets check box id of the dialog to kButtonChecked or kButtonUnchecked.
int CheckDlgButton(WindowHandle dialog, int id, uint32_t check);
// Reads check box id of the dialog: kButtonChecked or kButtonUnchecked.
uint32_t IsDlgButtonChecked(WindowHandle dialog, int id);
// Ends the modal dialog; DialogBoxParamA then returns result.
int EndDialog(WindowHandle dialog, DialogResult result);
// Shows a modal message box with text, caption and an OK button; returns when dismissed.
int MessageBoxA(WindowHandle owner, const char* text, const char* caption, uint32_t type);
// The window that has the focus now, or null.
WindowHandle GetForegroundWindow();
