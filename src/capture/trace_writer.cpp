/*
 * Writes the trace as comma-separated text: a header, then one row of values per frame, into a
 * pending file that is committed at the end. OpenTrace comes first, then WriteTraceRow for the
 * frames, then FinishTrace to keep the file or AbandonTrace to drop it. EndTrace closes the stream
 * without committing, so the commit can follow later. The stream pointer in TraceWriter tells
 * whether there is still something to close.
 */
#include "capture/trace_writer.h"

#include <cerrno>
#include <cstring>

constexpr size_t kTraceBuffer = 1 << 20;  // Bytes buffered between writes to the disk
constexpr size_t kTraceRowLimit = 512;    // Longest possible row: every field at its widest

// The columns must stay in the order of the fields in FormatTraceRow; only the bin columns follow
// kTracedBins by themselves.
std::string TraceHeader() {
  std::string header = "frame,elapsed_ms,colour_period,pulse_gain";
  for (int bin : kTracedBins) header += ",bin" + std::to_string(bin);
  return header +
         ",bass_level,scene,line_colour,pulse_accumulator,figure_radius,vertex_count,figure_depth,flash_flag,"
         "flash_picture,clear_ran,overlay";
}

// Seventeen significant digits read back as the same double and nine as the same float, so 0.1 as
// a double appears as 0.10000000000000001. The colour is padded to six hex digits: 0xff gives
// 0000ff.
std::string FormatTraceRow(const FrameValues& v) {
  static_assert(kTracedBinCount == 5, "the row's format has five bin fields");
  char row[kTraceRowLimit];
  const int length = std::snprintf(
      row, sizeof row, "%lld,%d,%.17g,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%06x,%.9g,%d,%d,%d,%d,%d,%d,%d\n",
      static_cast<long long>(v.frame), v.elapsedMs, v.colourPeriod, v.pulseGain, static_cast<double>(v.bins[0]),
      static_cast<double>(v.bins[1]), static_cast<double>(v.bins[2]), static_cast<double>(v.bins[3]),
      static_cast<double>(v.bins[4]), static_cast<double>(v.bassLevel), v.scene, v.lineColour,
      static_cast<double>(v.pulseAccumulator), v.figureRadius, v.vertexCount, v.figureDepth, v.flashFlag ? 1 : 0,
      v.flashPicture, v.clearRan ? 1 : 0, v.overlay ? 1 : 0);
  return std::string(row, static_cast<size_t>(length > 0 ? length : 0));
}

// Returns false so that a caller can return it directly. EIO stands in when errno is 0, since a
// stdio failure need not set it.
static bool WriteFailed(TraceWriter& trace, std::string& error) {
  error = "writing " + trace.file.finalPath + " failed: " + std::strerror(errno != 0 ? errno : EIO);
  return false;
}

bool OpenTrace(TraceWriter& trace, const std::string& path, std::string& error) {
  if (!PrepareFile(path, trace.file, error)) return false;
  // Binary: the rows end in \n on every system, so the trace has the same bytes everywhere.
  trace.stream = fdopen(trace.file.descriptor, "wb");
  if (trace.stream == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    DiscardFile(trace.file);
    return false;
  }
  trace.file.descriptor = -1;  // The stream owns it now
  // setvbuf has to come before the first output on the stream.
  std::setvbuf(trace.stream, nullptr, _IOFBF, kTraceBuffer);
  if (std::fprintf(trace.stream, "%s\n", TraceHeader().c_str()) < 0) return WriteFailed(trace, error);
  return true;
}

// A row usually stays in the buffer, so a full disk may show only at a later row or in EndTrace. A
// failure here leaves the stream open for AbandonTrace.
bool WriteTraceRow(TraceWriter& trace, const FrameValues& values, std::string& error) {
  const std::string row = FormatTraceRow(values);
  errno = 0;
  if (std::fwrite(row.data(), 1, row.size(), trace.stream) != row.size()) return WriteFailed(trace, error);
  return true;
}

bool EndTrace(TraceWriter& trace, std::string& error) {
  // Already closed, so FinishTrace may follow an earlier successful EndTrace and go straight to
  // the commit.
  if (trace.stream == nullptr) return true;
  errno = 0;
  // ferror also remembers a write that failed before this flush.
  const bool flushed = std::fflush(trace.stream) == 0 && std::ferror(trace.stream) == 0;
  const bool closed = std::fclose(trace.stream) == 0;
  // fclose ends the stream even when it fails, so the pointer must not be used again.
  trace.stream = nullptr;
  if (!flushed || !closed) {
    WriteFailed(trace, error);
    DiscardFile(trace.file);
    return false;
  }
  return true;
}

bool FinishTrace(TraceWriter& trace, std::string& error) {
  return EndTrace(trace, error) && CommitFile(trace.file, error);
}

void AbandonTrace(TraceWriter& trace) {
  // Closing still flushes the buffer, but its result does not matter because the file is discarded
  // next.
  if (trace.stream != nullptr) std::fclose(trace.stream);
  trace.stream = nullptr;
  DiscardFile(trace.file);
}
