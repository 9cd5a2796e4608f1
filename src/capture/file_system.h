#pragma once
// What kira-capture's outputs need of the file system: primitives only, one file per system
// (posix/file_system.cpp, win32/file_system.cpp). The rules built on them (what may be an
// output, temporary names, the pending files, commit and discard) are in output_file.cpp.
// Names are UTF-8 on every system.

#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";  // Between folders in a path: Windows takes either
constexpr char kFolderSeparator = '\\';          // What joins a folder and a name
constexpr bool kDriveLetters = true;             // "C:" starts a path on a drive
#else
constexpr const char* kPathSeparators = "/";  // Between folders in a path
constexpr char kFolderSeparator = '/';        // What joins a folder and a name
constexpr bool kDriveLetters = false;         // No drive in front of a path
#endif

// What a path names once links are followed, for the checks of inputs and folders.
struct PathStatus {
  bool exists = false;   // Something is there (false: see problem)
  bool folder = false;
  bool regular = false;  // A regular file
  int64_t size = 0;      // Bytes of a regular file
  uint64_t device = 0;   // Identity: device and inode (volume and file index on Windows)
  uint64_t inode = 0;
  std::string problem;   // Why nothing can be seen there: "No such file or directory"
};

// What sits at a path itself, a link not followed, as ExamineOutput walks it.
enum class NodeType {
  Missing,      // Nothing there: see absent and problem
  Link,         // A symbolic link (or a Windows reparse point) to linkTarget
  Regular,
  Folder,
  Stream,       // A FIFO, a character device or a pipe
  BlockDevice,
  Socket,
  Other,        // Anything else the system has
};

struct PathNode {
  NodeType type = NodeType::Missing;
  std::string linkTarget;  // Link: where it leads, as a path from here; empty when it cannot be read
  bool absent = false;     // Missing: the name is not there, though its folder may be
  std::string problem;     // Missing and not absent: the system's reason
  uint64_t device = 0;     // Identity when something is there, as in PathStatus
  uint64_t inode = 0;
};

// Looks at path, following links.
PathStatus InspectPath(const std::string& path);
// Looks at path itself: a link is reported, not followed.
PathNode LookAtPath(const std::string& path);
// True when anything is at path itself, a dangling link included.
bool PathPresent(const std::string& path);
// What a path's name alone says.
enum class StreamName {
  None,     // Nothing: look at what is there
  Stream,   // A stream (/dev/fd/N, /dev/stdout, a Windows pipe's name)
  Refused,  // A descriptor that is not open, or open for reading only
};
// Tells whether path names a stream by its name alone: then node is what it is and descriptor
// the open descriptor it names (-1 when it is opened by its name); problem when Refused.
StreamName NamedStream(const std::string& path, PathNode& node, int& descriptor, std::string& problem);
// True when the link at path is one the kernel's protected_symlinks refuses to follow: in a
// sticky, world-writable folder and owned by neither the caller nor the folder's owner.
bool UntrustedLink(const std::string& path);
// True when path lies in /proc or /sys, whose files are the kernel's controls, not storage.
bool KernelFiles(const std::string& path);
// A file's name as the file system compares it (on Windows in lower case, without trailing dots and spaces).
std::string NameAsCompared(const std::string& name);
// Empty when a regular file (existing or not) can be put in place by a rename; else why not
// (immutable, read-only, an append-only folder, another user's in a sticky folder).
std::string SystemReplaceProblem(const std::string& path);
// True when path can be opened for reading; the reason otherwise.
bool OpenableForReading(const std::string& path, std::string& reason);
// Reads up to size bytes of the file at path from offset into bytes (fewer at its end);
// false with the reason when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, uint64_t offset, size_t size, std::string& bytes, std::string& reason);

// Sets reason to the text of errno, for a C library call that just failed; false, that
// primitive's answer. The one rule of the primitives' failures, in output_file.cpp.
bool FailedWithErrno(std::string& reason);

// What CreateExclusive found.
enum class CreateResult { Created, Exists, Failed };
// Creates path, which must not exist (a link there is not followed), open for writing in
// descriptor; others may read it or remove it meanwhile.
CreateResult CreateExclusive(const std::string& path, int& descriptor, std::string& reason);
// Gives the new file open in descriptor the permissions of the file it is to replace.
void KeepMode(int descriptor, const std::string& replaced);
// Opens a stream for writing in a descriptor of our own, closed on exec: the open descriptor
// named (when named is not -1), else path; false with the reason.
bool OpenStream(const std::string& path, int named, int& descriptor, std::string& reason);
// Closes a descriptor; false with the reason when the close reports that writing failed.
bool CloseFile(int descriptor, std::string& reason);
// Renames from over to; replaces a file at to only when replace is set (a rename on POSIX
// systems always may); false with the reason.
bool RenameOver(const std::string& from, const std::string& to, bool replace, std::string& reason);
// Removes a file; safe inside a signal handler (no allocation).
void RemoveFile(const char* path);
// Removes a folder if it is empty; safe inside a signal handler.
void RemoveFolder(const char* path);
// Makes a folder; false with the reason when it cannot.
bool MakeFolder(const std::string& path, std::string& reason);
// The names in a folder (without . and ..); empty when it cannot be read.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// Closes a descriptor of PendingFile.
void CloseDescriptor(int descriptor);
// This process's id, which keeps the temporary names of two captures apart.
long CurrentProcessId();
