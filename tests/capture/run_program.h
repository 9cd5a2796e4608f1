#pragma once
// Runs a program of the build as a child process, the way a user would start it.

#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;     // Exit status, or -1 when it did not exit normally
  int signal = 0;      // The signal that ended it, or 0
  std::string output;  // What it wrote on standard output
  std::string errors;  // What it wrote on standard error
};

struct ProgramLimits {
  std::string folder;         // Working folder; empty: the test's own
  std::string path;           // PATH for the program; empty: the test's own
  long long fileSizeLimit = 0;  // Largest file it may write, in bytes; 0: no limit
};

// Runs program with arguments (no shell) and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramLimits& limits = {});
// The whole contents of a file, or empty.
std::string FileContents(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);
