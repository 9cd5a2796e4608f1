// Stands in for ffmpeg.exe in the Windows capture tests: writes the arguments it was given
// (as the C runtime would split its command line), one per line, and the number of bytes it
// read on standard input, into the file KIRA_FAKE_FFMPEG_LOG names; writes the smallest whole
// video of its container (with a line "video") into its output ("file:PATH", the last argument). KIRA_FAKE_FFMPEG_EXIT=N: read nothing and exit with N.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/capture/fake_video.h"

static std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

static std::string Utf8(const std::wstring& text) {
  std::string utf8(text.size() * 4, '\0');
  utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                       utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::wstring exitStatus = Environment(L"KIRA_FAKE_FFMPEG_EXIT");
  if (!exitStatus.empty()) return _wtoi(exitStatus.c_str());
  long long bytes = 0;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes += read;
  std::string log;
  for (int i = 0; i < count; ++i) log += Utf8(arguments[i]) + "\n";
  log += "stdin " + std::to_string(bytes) + "\n";
  const std::wstring logPath = Environment(L"KIRA_FAKE_FFMPEG_LOG");
  if (FILE* file = logPath.empty() ? nullptr : _wfopen(logPath.c_str(), L"wb")) {
    std::fwrite(log.data(), 1, log.size(), file);
    std::fclose(file);
  }
  const std::wstring output = arguments[count - 1];
  if (output.rfind(L"file:", 0) == 0) {
    FILE* file = _wfopen(output.substr(5).c_str(), L"wb");
    if (file == nullptr) return 1;
    const std::string& video = FakeVideoFor(Utf8(output));
    std::fwrite(video.data(), 1, video.size(), file);
    std::fclose(file);
  }
  return 0;
}
