#pragma once
// The per-frame trace: a CSV with one row per composed frame.

#include <cstdio>
#include <string>

#include "platform/capture/capture_platform.h"
#include "capture/output_file.h"

// The trace's first line, without its line break.
constexpr const char* kTraceHeader =
    "frame,elapsed_ms,colour_period,pulse_gain,bin12,bin20,bin80,bin180,bin393,bass_level,scene,line_colour,"
    "pulse_accumulator,figure_radius,vertex_count,figure_depth,flash_flag,flash_picture,clear_ran,overlay";

struct TraceWriter {
  PendingFile file;
  FILE* stream = nullptr;
};

// One row of the trace for values, with its line break.
std::string FormatTraceRow(const FrameValues& values);
// Creates the trace's temporary file and writes the header; false with error set when it cannot.
bool OpenTrace(TraceWriter& trace, const std::string& path, std::string& error);
// Appends the row of a frame; false with error set when the write fails.
bool WriteTraceRow(TraceWriter& trace, const FrameValues& values, std::string& error);
// Flushes, closes and renames the trace to its final name; false with error set when that fails.
bool FinishTrace(TraceWriter& trace, std::string& error);
// Closes and removes an unfinished trace.
void AbandonTrace(TraceWriter& trace);
