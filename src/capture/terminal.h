#pragma once
// kira-capture's standard streams and command line as the system hands them over, one
// file per system (posix/terminal.cpp, win32/terminal.cpp).

#include <cstddef>
#include <string>
#include <vector>

// Opens the null device where a standard stream is closed, so that no file opened later takes
// its place; on Windows also lets the console show UTF-8 and the bar's escape sequences.
void PrepareStandardStreams();
// The command line, program name first, in UTF-8 (Windows hands it over in UTF-16).
std::vector<std::string> ProgramArguments(int argc, char** argv);
// True when standard error is a terminal that can show the progress bar.
bool StandardErrorIsTerminal();
// Columns of the terminal on standard error, or fallback when it does not tell.
int TerminalColumns(int fallback);
// Writes bytes to standard error at once, past stdio; safe inside an interruption's handler.
void WriteStandardError(const char* bytes, size_t size);
