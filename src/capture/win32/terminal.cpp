#include "capture/terminal.h"

// Standard streams on Windows: the console's handles and its UTF-16 command line.

#include <windows.h>
#include <shellapi.h>

#include "capture/win32/win32_text.h"

// ffmpeg is given its standard handles one by one, so a missing one of ours needs nothing.
void PrepareStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // The wide command line: the narrow argv holds only what the code page can say.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool StandardErrorIsTerminal() {
  // A console, and one that follows the bar's escape sequences (Windows 10 and later).
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(errors, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(errors, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

int TerminalColumns(int fallback) {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) return fallback;
  const int columns = screen.srWindow.Right - screen.srWindow.Left + 1;
  return columns > 0 ? columns : fallback;
}

void WriteStandardError(const char* bytes, size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(size), &written, nullptr);
}
