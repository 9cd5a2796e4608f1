#pragma once
// The files installed with the programs (the demo track), found from where the running
// program itself lies, so an installation works under any prefix.

#include <string>

constexpr const char* kInstalledShareFolder = "../share/kira";  // The shared files, from the program's own folder

// The path of name among the installed shared files, whether or not it exists; empty
// where the program cannot tell where it lies (on Windows, whose zip keeps the files
// beside the program). Reads the system once per call.
std::string InstalledShareFile(const char* name);
