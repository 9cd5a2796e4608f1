#pragma once
// Where outputs go. A regular file (or a new path) appears under its final name only
// when complete: it is written under a temporary name in the same folder and renamed at
// the end; a symbolic link is followed and its target replaced so. A FIFO, a character
// device or /dev/fd/N is a stream: written directly, in order, and never renamed over.
// On Windows a character device (NUL, CON) or a named pipe is the stream; names are
// UTF-8 there too, with either slash between folders.

#include <cstdint>
#include <string>
#include <vector>

#include "capture/file_system.h"

enum class OutputKind {
  New,      // Nothing there yet: created under a temporary name, renamed at the end
  Regular,  // An existing regular file: replaced the same way
  Stream,   // A FIFO, a character device or an open descriptor: written directly
  Refused,  // Anything else (a folder, a block device, a socket, a kernel file): never written
  Unreachable,  // Its folder is missing or cannot be searched: nothing to decide yet
};

// What a path names, once symbolic links are followed; paths stay relative when given so.
struct OutputTarget {
  OutputKind kind = OutputKind::Refused;
  std::string path;      // The path as given
  std::string target;    // What is written or replaced: path, or the end of its links
  std::string problem;   // Why it is Refused or Unreachable; empty otherwise
  int descriptor = -1;   // For /dev/fd/N, /dev/stdout and the like: N; -1 otherwise
  bool exists = false;   // target exists now
  uint64_t device = 0;   // Identity of target when it exists (device and inode; volume and file index on Windows)
  uint64_t inode = 0;
  uint64_t folderDevice = 0;  // Identity of target's folder, with its name: the same file even before it exists
  uint64_t folderInode = 0;
  std::string name;      // Last component of target
};

struct PendingFile {
  std::string finalPath;  // Where the file belongs (a link's target for a symbolic link)
  std::string tempPath;   // Where it is written meanwhile; empty once committed or discarded, and for a stream
  int descriptor = -1;    // Open for writing (the temporary file, or the stream) until a writer takes it
  bool stream = false;    // Written directly: nothing to rename or remove
  bool replaces = false;  // The final name held a file when prepared; Windows replaces only then
};

// Follows path's links (unless told not to: then a link is replaced itself, as a file) and
// says what it names and whether it may be written.
OutputTarget ExamineOutput(const std::string& path, bool followLinks = true);
// True when two examined paths name the same file (or will, once created).
bool SameOutput(const OutputTarget& a, const OutputTarget& b);
// Empty when the target can be put in place (or replaced) by a rename; else why not (immutable,
// append-only folder, sticky folder).
std::string ReplaceProblem(const OutputTarget& output);
// The temporary name of a final path: a hidden name in the same folder, keeping the extension,
// tagged with the process id; PrepareFile adds a random part to the tag.
std::string TemporaryPathFor(const std::string& finalPath);
// The temporary name of finalPath with the random part unique: each name PrepareFile tries.
std::string UniqueTemporaryPathFor(const std::string& finalPath, uint32_t unique);
// For tests that must know the names PrepareFile tries: draws the random parts from
// source in place of the system's randomness (nullptr gives that back).
void SetUniquePartSource(uint32_t (*source)());
// Opens an output: a stream directly, anything else as its new temporary file, as ExamineOutput
// says with followLinks; false with error set when not.
bool PrepareFile(const std::string& path, PendingFile& file, std::string& error, bool followLinks = true);
// Closes the descriptor, if still open, and renames the temporary file to its final name; false with error set when that fails.
bool CommitFile(PendingFile& file, std::string& error);
// Closes the descriptor, if still open, and removes the temporary file, if any.
void DiscardFile(PendingFile& file);
// Removes every temporary file not yet committed or discarded, and the made folder if empty;
// safe inside a signal handler.
void RemovePendingFiles();
// Remembers a folder made for the outputs, for RemovePendingFiles.
void RegisterMadeFolder(const std::string& path);
// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// True when path is a regular file that can be opened for reading; why not in reason otherwise.
bool ReadableFile(const std::string& path, std::string& reason);
// Removes a folder if it is empty.
void RemoveEmptyFolder(const std::string& path);
// Creates path, which must not exist, and removes it again: proves that its folder takes
// new files; false with the reason when it does not (a file already there counts as proof).
bool ProbeNewFile(const std::string& path, std::string& reason);
