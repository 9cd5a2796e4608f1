#pragma once
// kira --trace: the live show writes kira-capture's per-frame CSV, one row for every frame,
// whatever its music's source, through the display kit's frame lock hook. The file is
// written whole or not at all: under a temporary name until the show has ended. The page
// has no file to write: it takes the rows one by one.

#include <string>

// Checks path and opens the trace; false with a one-line error when it cannot be written,
// or exists and overwrite is false.
bool StartLiveTrace(const std::string& path, bool overwrite, std::string& error);
// Hands every row, the header first, to deliver instead of a file (the page's ?trace=1).
void StartTraceRows(void (*deliver)(const char* row));
// Ends the trace and gives it its name; false with a one-line error when a write failed,
// during the show or now (the trace is then removed).
bool FinishLiveTrace(std::string& error);
