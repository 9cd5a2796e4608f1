#include "capture/output_file.h"

// Outputs on Windows: UTF-8 names turned into UTF-16 for the wide calls, files opened with
// delete sharing (so that an interruption's handler, on a thread of its own, can remove one
// that is being written), and MoveFileExW to put a finished file in place.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "capture/interrupts.h"
#include "capture/win32_text.h"

constexpr int kPendingSlots = 8;            // Temporary files that can be open at once: trace, video, one frame
constexpr size_t kPendingPathChars = 4096;  // Longest temporary name remembered, in UTF-16 units
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;  // Looking, not holding

// The temporary files in progress, for RemovePendingFiles; a slot is used while its flag is set.
static wchar_t PendingPaths[kPendingSlots][kPendingPathChars];
static volatile LONG PendingUsed[kPendingSlots];
// A folder made for this run's output, removed with the files if it is still empty.
static wchar_t PendingFolder[kPendingPathChars];
static volatile LONG PendingFolderUsed = 0;

static void Register(const std::wstring& path) {
  if (path.size() >= kPendingPathChars) return;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) continue;
    std::memcpy(PendingPaths[slot], path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    PendingUsed[slot] = 1;
    return;
  }
}

static void Unregister(const std::wstring& path) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot] && path == PendingPaths[slot]) PendingUsed[slot] = 0;
  }
}

void RemovePendingFiles() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) DeleteFileW(PendingPaths[slot]);
    PendingUsed[slot] = 0;
  }
  if (PendingFolderUsed) RemoveDirectoryW(PendingFolder);
  PendingFolderUsed = 0;
}

void RegisterMadeFolder(const std::string& path) {
  PendingFolderUsed = 0;
  const std::wstring wide = WideText(path);
  if (wide.size() >= kPendingPathChars) return;
  std::memcpy(PendingFolder, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  PendingFolderUsed = 1;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  const bool drive = path.size() >= 2 && path[1] == ':';
  // "C:name" is in drive C's current folder; "C:\name" and "\name" in a root.
  if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
  if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// Opens path (a file or a folder, links followed) only to look at it; INVALID_HANDLE_VALUE when not.
static HANDLE OpenToLook(const std::string& path) {
  return CreateFileW(WideText(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The volume and file index of an open file: what device and inode are on POSIX systems.
static bool HandleIdentity(HANDLE handle, uint64_t& device, uint64_t& inode, DWORD* attributes = nullptr,
                           int64_t* size = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  device = info.dwVolumeSerialNumber;
  inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  if (size != nullptr) *size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return true;
}

PathStatus InspectPath(const std::string& path) {
  PathStatus result;
  const HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) {
    result.problem = SystemErrorText(GetLastError());
    return result;
  }
  result.exists = true;
  DWORD attributes = 0;
  if (GetFileType(handle) == FILE_TYPE_DISK &&
      HandleIdentity(handle, result.device, result.inode, &attributes, &result.size)) {
    result.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    result.regular = !result.folder;
  }
  CloseHandle(handle);
  if (!result.regular) result.size = 0;
  return result;
}

bool PathPresent(const std::string& path) {
  return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES || InspectPath(path).exists;
}

// Records the identity of target and of its folder.
static void Identify(OutputTarget& output, HANDLE handle) {
  const size_t slash = output.target.find_last_of(kPathSeparators);
  // In lower case, as the file system compares names.
  std::wstring name = WideText(slash == std::string::npos ? output.target : output.target.substr(slash + 1));
  CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  output.name = Utf8Text(name);
  const PathStatus folder = InspectPath(FolderOf(output.target));
  if (folder.exists) {
    output.folderDevice = folder.device;
    output.folderInode = folder.inode;
  }
  output.exists = handle != INVALID_HANDLE_VALUE;
  if (output.exists) HandleIdentity(handle, output.device, output.inode);
}

static OutputTarget Refuse(OutputTarget output, const std::string& why) {
  output.kind = OutputKind::Refused;
  output.problem = why;
  return output;
}

// The path a symbolic link or junction at path leads to, with the system's \\?\ taken off.
static std::string LinkTarget(HANDLE handle, const std::string& path) {
  std::wstring target(kPendingPathChars, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  if (target.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Utf8Text(target.substr(8));
  if (target.rfind(L"\\\\?\\", 0) == 0) return Utf8Text(target.substr(4));
  return Utf8Text(target);
}

OutputTarget ExamineOutput(const std::string& path) {
  OutputTarget output;
  output.path = path;
  output.target = path;
  if (path.empty() || std::strchr(kPathSeparators, path.back()) != nullptr) return Refuse(output, "it names a folder");
  // Opening a named pipe would take one of its connections: it is a stream by its name.
  if (path.rfind("\\\\.\\pipe\\", 0) == 0 || path.rfind("//./pipe/", 0) == 0) {
    output.kind = OutputKind::Stream;
    output.exists = true;
    return output;
  }
  const HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    const std::string folderPath = FolderOf(path);
    if (failure == ERROR_FILE_NOT_FOUND && InspectPath(folderPath).folder) {
      output.kind = OutputKind::New;
      Identify(output, INVALID_HANDLE_VALUE);
      return output;
    }
    output.kind = OutputKind::Unreachable;
    output.problem = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND
                         ? "its folder " + folderPath + " does not exist"
                         : SystemErrorText(failure);
    return output;
  }
  const DWORD type = GetFileType(handle);
  DWORD attributes = 0;
  uint64_t device = 0, inode = 0;
  if (type == FILE_TYPE_DISK && HandleIdentity(handle, device, inode, &attributes)) {
    const DWORD own = GetFileAttributesW(WideText(path).c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      output.target = LinkTarget(handle, path);
    }
  }
  Identify(output, handle);
  CloseHandle(handle);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    output.kind = OutputKind::Stream;
    return output;
  }
  if (type != FILE_TYPE_DISK) return Refuse(output, "it is not a file");
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refuse(output, "it is a folder");
  output.kind = OutputKind::Regular;
  return output;
}

std::string ReplaceProblem(const OutputTarget& output) {
  if (output.kind != OutputKind::Regular) return "";
  const DWORD attributes = GetFileAttributesW(WideText(output.target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return "it is read-only (see its properties), so it cannot be replaced";
  }
  return "";
}

// A descriptor of the C library over a handle of ours, in binary mode; -1 (and the handle closed) when not.
static int DescriptorOf(HANDLE handle) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

bool PrepareFile(const std::string& path, PendingFile& file, std::string& error) {
  file = PendingFile{};
  const OutputTarget output = ExamineOutput(path);
  file.finalPath = output.target;
  if (output.kind == OutputKind::Refused || output.kind == OutputKind::Unreachable) {
    error = "cannot write " + path + ": " + output.problem;
    return false;
  }
  if (output.kind == OutputKind::Stream) {
    const HANDLE handle = CreateFileW(WideText(output.target).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = "cannot write " + path + ": " + SystemErrorText(GetLastError());
      return false;
    }
    file.descriptor = DescriptorOf(handle);
    if (file.descriptor < 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    file.stream = true;
    return true;
  }
  file.tempPath = TemporaryPathFor(output.target);
  file.replaces = output.kind == OutputKind::Regular;
  const std::wstring temporary = WideText(file.tempPath);
  // Made and registered at once, so that an interruption in between cannot miss it.
  HoldInterrupts();
  auto create = [&temporary] {
    return CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE handle = create();
  // A temporary name left by a process of the same id, long gone: its file is ours to remove.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileW(temporary.c_str())) {
    handle = create();
  }
  const DWORD failure = GetLastError();
  if (handle != INVALID_HANDLE_VALUE) Register(temporary);
  ReleaseInterrupts();
  if (handle == INVALID_HANDLE_VALUE) {
    error = "cannot write " + path + ": " + SystemErrorText(failure);
    file.tempPath.clear();
    return false;
  }
  file.descriptor = DescriptorOf(handle);
  if (file.descriptor < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  return true;
}

bool CommitFile(PendingFile& file, std::string& error) {
  if (file.descriptor >= 0 && _close(file.descriptor) != 0 && !file.stream) {
    file.descriptor = -1;
    error = "writing " + file.finalPath + " failed: " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  file.descriptor = -1;
  if (file.tempPath.empty()) return true;
  // Only a file that was there at the start is replaced: one that appeared since stays.
  const std::wstring temporary = WideText(file.tempPath);
  if (!MoveFileExW(temporary.c_str(), WideText(file.finalPath).c_str(), file.replaces ? MOVEFILE_REPLACE_EXISTING : 0)) {
    error = "cannot write " + file.finalPath + ": " + SystemErrorText(GetLastError());
    DiscardFile(file);
    return false;
  }
  Unregister(temporary);
  file.tempPath.clear();
  return true;
}

void DiscardFile(PendingFile& file) {
  if (file.descriptor >= 0) _close(file.descriptor);
  file.descriptor = -1;
  if (!file.tempPath.empty()) {
    const std::wstring temporary = WideText(file.tempPath);
    DeleteFileW(temporary.c_str());
    Unregister(temporary);
  }
  file.tempPath.clear();
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

void CloseDescriptor(int descriptor) { _close(descriptor); }

bool ReadableFile(const std::string& path, std::string& reason) {
  const PathStatus status = InspectPath(path);
  if (!status.exists) {
    reason = status.problem;
    return false;
  }
  if (!status.regular) {
    reason = "it is not a file";
    return false;
  }
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(handle);
  return true;
}

std::vector<std::string> FolderEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileExW(WideText(folder + "\\*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8Text(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

bool MakeFolder(const std::string& path, std::string& reason) {
  if (CreateDirectoryW(WideText(path).c_str(), nullptr)) return true;
  reason = SystemErrorText(GetLastError());
  return false;
}

void RemoveEmptyFolder(const std::string& path) { RemoveDirectoryW(WideText(path).c_str()); }

bool ProbeNewFile(const std::string& path, std::string& reason) {
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    if (failure == ERROR_FILE_EXISTS) return true;
    reason = SystemErrorText(failure);
    return false;
  }
  CloseHandle(handle);
  return true;
}
