#pragma once
// The per-frame trace: a CSV with one row per composed frame.

#include <cstdio>
#include <string>

#include "capture/frame_values.h"
#include "capture/output_file.h"

struct TraceWriter {
  PendingFile file;
  FILE* stream = nullptr;
};

// The trace's first line, without its line break: one column per field of a row.
std::string TraceHeader();
// One row of the trace for values, with its line break.
std::string FormatTraceRow(const FrameValues& values);
// Creates the trace's temporary file and writes the header; false with error set when it cannot.
bool OpenTrace(TraceWriter& trace, const std::string& path, std::string& error);
// Appends the row of a frame; false with error set when the write fails.
bool WriteTraceRow(TraceWriter& trace, const FrameValues& values, std::string& error);
// Flushes and closes the trace, still under its temporary name; false with error set (and the
// trace removed) when that fails.
bool EndTrace(TraceWriter& trace, std::string& error);
// Ends the trace and renames the trace to its final name; false with error set when that fails.
bool FinishTrace(TraceWriter& trace, std::string& error);
// Closes and removes an unfinished trace.
void AbandonTrace(TraceWriter& trace);
