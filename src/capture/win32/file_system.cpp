#include "capture/file_system.h"

// The file system on Windows: UTF-8 names turned into UTF-16 for the wide calls, files
// opened with delete sharing (so that an interruption's handler, on a thread of its own, can
// remove one that is being written), and MoveFileExW to put a finished file in place.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "capture/win32/win32_text.h"

constexpr size_t kLongestPath = 4096;  // Longest path taken from the system or removed by a handler, in UTF-16 units
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;  // Looking, not holding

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

// The path a symbolic link or junction at path leads to, with the system's \\?\ taken off.
static std::string LinkTarget(HANDLE handle, const std::string& path) {
  std::wstring target(kLongestPath, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  if (target.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Utf8Text(target.substr(8));
  if (target.rfind(L"\\\\?\\", 0) == 0) return Utf8Text(target.substr(4));
  return Utf8Text(target);
}

// Windows opens a path through all its links at once: a link is reported with the end of
// its chain as its target, and that end then as what it is.
PathNode LookAtPath(const std::string& path) {
  PathNode node;
  const HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    node.absent = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
    node.problem = SystemErrorText(failure);
    return node;
  }
  const DWORD type = GetFileType(handle);
  DWORD attributes = 0;
  node.type = NodeType::Other;
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) node.type = NodeType::Stream;
  if (type == FILE_TYPE_DISK && HandleIdentity(handle, node.device, node.inode, &attributes)) {
    node.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NodeType::Folder : NodeType::Regular;
    const DWORD own = GetFileAttributesW(WideText(path).c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      const std::string target = LinkTarget(handle, path);
      if (target != path) {
        node.type = NodeType::Link;
        node.linkTarget = target;
      }
    }
  } else if (type == FILE_TYPE_DISK) {
    node.type = NodeType::Regular;
  }
  CloseHandle(handle);
  return node;
}

bool PathPresent(const std::string& path) {
  return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES || InspectPath(path).exists;
}

StreamName NamedStream(const std::string& path, PathNode& node, int& descriptor, std::string&) {
  // Opening a named pipe would take one of its connections: it is a stream by its name.
  descriptor = -1;
  if (path.rfind("\\\\.\\pipe\\", 0) != 0 && path.rfind("//./pipe/", 0) != 0) return StreamName::None;
  node.type = NodeType::Stream;
  return StreamName::Stream;
}

// No folder on Windows lets everyone create and only owners remove.
bool UntrustedLink(const std::string&) { return false; }

bool KernelFiles(const std::string&) { return false; }

std::string NameAsCompared(const std::string& name) {
  // Without trailing dots and spaces, which Windows drops from a name when it opens or creates
  // it ("v.mp4. " is v.mp4), unless nothing else is left.
  std::wstring wide = WideText(name);
  const size_t kept = wide.find_last_not_of(L". ");
  if (kept != std::wstring::npos) wide.resize(kept + 1);
  // In lower case, as the file system compares names.
  CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8Text(wide);
}

std::string SystemReplaceProblem(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return "it is read-only (see its properties), so it cannot be replaced";
  }
  return "";
}

bool OpenableForReading(const std::string& path, std::string& reason) {
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(handle);
  return true;
}

// A descriptor of the C library over a handle of ours, in binary mode; -1 (and the handle closed) when not.
static int DescriptorOf(HANDLE handle) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

bool ReadFileBytes(const std::string& path, uint64_t offset, size_t size, std::string& bytes, std::string& reason) {
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = SystemErrorText(GetLastError());
    return false;
  }
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  bytes.assign(size, '\0');
  size_t done = 0;
  bool read = SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
  while (read && done < size) {
    DWORD got = 0;
    read = ReadFile(handle, &bytes[done], static_cast<DWORD>(size - done), &got, nullptr) != 0;
    if (!read || got == 0) break;
    done += got;
  }
  if (!read) reason = SystemErrorText(GetLastError());
  CloseHandle(handle);
  bytes.resize(done);
  return read;
}

CreateResult CreateExclusive(const std::string& path, int& descriptor, std::string& reason) {
  const std::wstring wide = WideText(path);
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    reason = SystemErrorText(failure);
    return failure == ERROR_FILE_EXISTS ? CreateResult::Exists : CreateResult::Failed;
  }
  descriptor = DescriptorOf(handle);
  if (descriptor >= 0) return CreateResult::Created;
  reason = std::strerror(errno);
  DeleteFileW(wide.c_str());
  return CreateResult::Failed;
}

// A new file takes its folder's permissions, as the one it replaces did.
void KeepMode(int, const std::string&) {}

bool OpenStream(const std::string& path, int, int& descriptor, std::string& reason) {
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = SystemErrorText(GetLastError());
    return false;
  }
  descriptor = DescriptorOf(handle);
  return descriptor >= 0 || FailedWithErrno(reason);
}

bool CloseFile(int descriptor, std::string& reason) {
  return _close(descriptor) == 0 || FailedWithErrno(reason);
}

bool RenameOver(const std::string& from, const std::string& to, bool replace, std::string& reason) {
  if (MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  reason = SystemErrorText(GetLastError());
  return false;
}

// The UTF-16 form of path in a buffer of the caller's, without allocating; false when it does not fit.
static bool WideInto(const char* path, wchar_t (&wide)[kLongestPath]) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, static_cast<int>(kLongestPath));
  return length > 0;
}

void RemoveFile(const char* path) {
  wchar_t wide[kLongestPath];
  if (WideInto(path, wide)) DeleteFileW(wide);
}

void RemoveFolder(const char* path) {
  wchar_t wide[kLongestPath];
  if (WideInto(path, wide)) RemoveDirectoryW(wide);
}

bool MakeFolder(const std::string& path, std::string& reason) {
  if (CreateDirectoryW(WideText(path).c_str(), nullptr)) return true;
  reason = SystemErrorText(GetLastError());
  return false;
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

void CloseDescriptor(int descriptor) { _close(descriptor); }

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }
