// The system's own dialog manager, message box and clock, for the seam in win32_window_ui.cpp.

#include "platform/win32/win32_system.h"

#include <windows.h>
#include <mmsystem.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

intptr_t Win32DialogBoxParam(int templateId, void* owner, void* procedure, intptr_t initParam) {
  // The seam's procedure has DLGPROC's parameters and result, in the x64 calling convention.
  return DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(templateId), (HWND)owner, (DLGPROC)procedure,
                         (LPARAM)initParam);
}

int Win32CheckDlgButton(void* dialog, int id, uint32_t check) { return CheckDlgButton((HWND)dialog, id, check); }

uint32_t Win32IsDlgButtonChecked(void* dialog, int id) { return IsDlgButtonChecked((HWND)dialog, id); }

int Win32EndDialog(void* dialog, intptr_t result) { return EndDialog((HWND)dialog, result); }

int Win32MessageBox(void* owner, const char* text, const char* caption, uint32_t type) {
  return MessageBoxA((HWND)owner, text, caption, type);
}

void* Win32ForegroundWindow(void) { return GetForegroundWindow(); }

uint32_t Win32Milliseconds(void) {
  // The default period is up to 15.6 ms; the show times its frames by this clock.
  static int periodSet = 0;
  if (!periodSet) {
    timeBeginPeriod(1);
    periodSet = 1;
  }
  return timeGetTime();
}

static FILE* Reports = NULL;  // Where stderr goes while there is no console

// True when the process has a standard handle of this kind (redirected, or a console's).
static int HasStandardHandle(DWORD kind) {
  HANDLE handle = GetStdHandle(kind);
  return handle != NULL && handle != INVALID_HANDLE_VALUE;
}

void Win32CollectReports(void) {
  // A window program gets no console of its own: started from one (a Command Prompt),
  // it writes its help and its reports to that console, as on Linux; what was
  // redirected stays so.
  int output = HasStandardHandle(STD_OUTPUT_HANDLE);
  int error = HasStandardHandle(STD_ERROR_HANDLE);
  if ((!output || !error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!output) output = freopen("CONOUT$", "w", stdout) != NULL;
    if (!error) error = freopen("CONOUT$", "w", stderr) != NULL;
  }
  // With a console or with stderr redirected, reports go there; otherwise to a message box.
  if (error) return;
  // Not tmpfile(): the C runtime makes it in the root of the drive, which users may not write.
  char folder[MAX_PATH];
  char path[MAX_PATH];
  if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "kir", 0, path) == 0) return;
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  int descriptor = _open_osfhandle((intptr_t)file, 0);
  if (descriptor < 0) {
    CloseHandle(file);
    return;
  }
  Reports = _fdopen(descriptor, "w+b");
  if (Reports == NULL) {
    _close(descriptor);
    return;
  }
  // stderr has no stream of its own here; it becomes the collecting file.
  if (_dup2(_fileno(Reports), 2) != 0) {
    fclose(Reports);
    Reports = NULL;
    return;
  }
  setvbuf(stderr, NULL, _IONBF, 0);
}

void Win32ShowReports(void) {
  if (Reports == NULL) return;
  fflush(stderr);
  long size = ftell(Reports);
  if (size <= 0) return;
  char* text = (char*)calloc((size_t)size + 1, 1);
  if (text == NULL) return;
  rewind(Reports);
  size_t got = fread(text, 1, (size_t)size, Reports);
  while (got > 0 && (text[got - 1] == '\n' || text[got - 1] == '\r')) text[--got] = '\0';
  if (got > 0) MessageBoxA(NULL, text, "kira", MB_OK | MB_ICONERROR);
  free(text);
}
