#include "capture/encoder_process.h"

// Processes on Windows: CreateProcessW with one quoted command line, a pipe on its standard
// input, a job that ends it with us, TerminateProcess to stop it.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "capture/win32/win32_text.h"

constexpr DWORD kPipeBytes = 1 << 20;  // Pipe buffer to ffmpeg: fewer switches per 3 MB frame
constexpr UINT kKilledStatus = 1;      // Exit status of a process stopped from here
constexpr DWORD kChildCleanUpMs = 10000;  // Time a stopped capture of a batch has to remove its files

// One argument as the C runtime's command-line parser (and CommandLineToArgvW) reads it
// back: quoted when it holds a space, a tab or a quote or is empty, with the backslashes
// before a quote, and before the closing quote, doubled.
static std::wstring QuotedForCommandLine(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A job that ends ffmpeg with this process, however this one ends (even killed from the
// task manager), so that none goes on to finish a file under its temporary name; nullptr
// when the system has none to give.
static HANDLE EncoderJob() {
  static const HANDLE job = [] {
    const HANDLE made = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (made != nullptr && !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(made);
      return HANDLE(nullptr);
    }
    return made;
  }();
  return job;
}

// An inheritable copy of handle for the child; nullptr when there is none.
static HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args, int outputDescriptor,
                  int errorDescriptor, ProcessHandle& process, PipeHandle& input, std::string& reason) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, frames = nullptr;
  // The read end is the child's; ours, the write end, stays out of every child.
  if (!CreatePipe(&childInput, &frames, &inherited, kPipeBytes) || !SetHandleInformation(frames, HANDLE_FLAG_INHERIT, 0)) {
    reason = SystemErrorText(GetLastError());
    if (childInput != nullptr) CloseHandle(childInput);
    if (frames != nullptr) CloseHandle(frames);
    return false;
  }
  const HANDLE output =
      outputDescriptor >= 0
          ? InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(outputDescriptor)))
          : CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
  // Standard error is shared so that ffmpeg's own report reaches the user.
  const HANDLE errors = InheritableCopy(errorDescriptor >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(errorDescriptor))
                                                             : GetStdHandle(STD_ERROR_HANDLE));

  std::wstring commandLine;
  for (const std::string& arg : args) commandLine += (commandLine.empty() ? L"" : L" ") + QuotedForCommandLine(WideText(arg));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = childInput;
  startup.StartupInfo.hStdOutput = output != INVALID_HANDLE_VALUE ? output : nullptr;
  startup.StartupInfo.hStdError = errors;
  // Only these three are handed over, whatever else of ours may be inheritable.
  HANDLE handed[3];
  DWORD count = 0;
  for (HANDLE handle : {startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput, startup.StartupInfo.hStdError}) {
    if (handle != nullptr) handed[count++] = handle;
  }
  SIZE_T listBytes = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
  std::vector<char> list(listBytes);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  DWORD flags = 0;
  if (InitializeProcThreadAttributeList(attributes, 1, 0, &listBytes)) {
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, count * sizeof(HANDLE),
                                  nullptr, nullptr)) {
      startup.lpAttributeList = attributes;
      flags = EXTENDED_STARTUPINFO_PRESENT;
    }
  }

  PROCESS_INFORMATION started{};
  const BOOL made = CreateProcessW(WideText(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   flags | CREATE_SUSPENDED, nullptr, nullptr, &startup.StartupInfo, &started);
  const DWORD failure = GetLastError();
  if (made) {
    // In the job before it runs a single instruction; without a job it runs all the same.
    if (const HANDLE job = EncoderJob()) AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
  }
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(attributes);
  CloseHandle(childInput);
  if (output != nullptr && output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (errors != nullptr) CloseHandle(errors);
  if (!made) {
    CloseHandle(frames);
    reason = SystemErrorText(failure);
    return false;
  }
  CloseHandle(started.hThread);
  process = reinterpret_cast<ProcessHandle>(started.hProcess);
  input = reinterpret_cast<PipeHandle>(frames);
  return true;
}

std::string WaitForProcess(ProcessHandle process) {
  const HANDLE handle = reinterpret_cast<HANDLE>(process);
  DWORD status = 0;
  if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(handle, &status)) {
    return "could not be waited for: " + SystemErrorText(GetLastError());
  }
  if (status == 0) return "";
  // A crash ends a program with its exception's code (0xC0000005 and the like).
  if (status >= 0xC0000000u) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return std::string("ended abnormally with ") + code;
  }
  return "failed with exit status " + std::to_string(status);
}

void ReleaseProcess(ProcessHandle process) { CloseHandle(reinterpret_cast<HANDLE>(process)); }

void KillProcess(ProcessHandle process) {
  const HANDLE handle = reinterpret_cast<HANDLE>(process);
  TerminateProcess(handle, kKilledStatus);
  WaitForSingleObject(handle, INFINITE);
}

void StopProcess(ProcessHandle process) { TerminateProcess(reinterpret_cast<HANDLE>(process), kKilledStatus); }

void EndChildCapture(ProcessHandle process) {
  // It had the console's event too, and cleans up on its own; ended only when it does not.
  const HANDLE handle = reinterpret_cast<HANDLE>(process);
  if (WaitForSingleObject(handle, kChildCleanUpMs) != WAIT_OBJECT_0) KillProcess(process);
}

bool OpenPipe(int (&ends)[2]) { return _pipe(ends, kPipeBytes, _O_BINARY | _O_NOINHERIT) == 0; }

size_t ReadPipe(int readEnd, char* bytes, size_t size) {
  const int piece = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
  const int got = _read(readEnd, bytes, static_cast<unsigned>(piece));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

void ClosePipeDescriptor(int descriptor) { _close(descriptor); }

std::string RunningProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      return Utf8Text(path);
    }
    path.resize(path.size() * 2);
  }
}

size_t WritePipe(PipeHandle pipe, const char* bytes, size_t size, std::string& reason) {
  const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD written = 0;
  if (WriteFile(reinterpret_cast<HANDLE>(pipe), bytes, piece, &written, nullptr) && written > 0) return written;
  const DWORD failure = GetLastError();
  reason = failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA ? "ffmpeg stopped reading the frames"
                                                                    : SystemErrorText(failure);
  return 0;
}

void ClosePipe(PipeHandle pipe) { CloseHandle(reinterpret_cast<HANDLE>(pipe)); }

std::vector<std::string> ProgramSearchFolders() {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  const std::string folders = Utf8Text(path);
  std::vector<std::string> list;
  size_t start = 0;
  while (start < folders.size()) {
    size_t end = folders.find(';', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // A folder may be quoted in PATH, and an empty entry is nothing.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty()) list.push_back(folder);
    start = end + 1;
  }
  return list;
}

std::string ProgramFileName(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0 ? name : name + ".exe";
}

bool IsProgramFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
