#pragma once
// Files that appear under their final name only when complete: each is written under
// a temporary name in the same folder and renamed at the end.

#include <string>

struct PendingFile {
  std::string finalPath;  // Where the file belongs
  std::string tempPath;   // Where it is written meanwhile; empty once committed or discarded
};

// The temporary name of a final path: a hidden name in the same folder, keeping the extension.
std::string TemporaryPathFor(const std::string& finalPath);
// Creates the temporary file of finalPath (empty) to prove that it can be written; false with error set when not.
bool PrepareFile(const std::string& finalPath, PendingFile& file, std::string& error);
// Renames the temporary file to its final name; false with error set when that fails.
bool CommitFile(PendingFile& file, std::string& error);
// Removes the temporary file, if any.
void DiscardFile(PendingFile& file);
// Removes every temporary file not yet committed or discarded; safe inside a signal handler.
void RemovePendingFiles();
// path made absolute against the current folder (unchanged when already absolute or empty).
std::string AbsolutePath(const std::string& path);
