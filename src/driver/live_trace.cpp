/*
 * Produces one trace row per frame by way of the display kit's frame lock hook. StartLiveTrace
 * opens a file and installs WriteFrame, which stays until FinishLiveTrace removes it;
 * StartTraceRows installs OfferFrame instead and hands the rows to a function. The file's state
 * lives in Trace, so a write that fails during the show is kept there and reported only at the
 * end.
 */
#include "driver/live_trace.h"

#include "capture/frame_values.h"
#include "capture/interrupts.h"
#include "capture/output_file.h"
#include "capture/trace_writer.h"
#include "platform/frame_lock_hook.h"

static struct {
  TraceWriter writer;
  bool open = false;
  std::string failure;  // The first write that failed; the trace is given up then
} Trace;

static void WriteFrame(int64_t frame) {
  if (!Trace.open) return;
  if (!WriteTraceRow(Trace.writer, GatherFrameValues(frame), Trace.failure)) {
    AbandonTrace(Trace.writer);
    Trace.open = false;
  }
}

bool StartLiveTrace(const std::string& path, bool overwrite, std::string& error) {
  const OutputTarget target = ExamineOutput(path);
  if (target.kind == OutputKind::Refused || target.kind == OutputKind::Unreachable) {
    error = "--trace: cannot write " + path + ": " + target.problem;
    return false;
  }
  if (target.kind == OutputKind::Regular && !overwrite) {
    error = "--trace " + path + " exists already (-y or --overwrite replaces it)";
    return false;
  }
  if (const std::string problem = ReplaceProblem(target); !problem.empty()) {
    error = "--trace " + path + ": " + problem;
    return false;
  }
  // An interrupted show removes its unfinished trace, as an interrupted capture does.
  InstallInterruptHandlers();
  if (!OpenTrace(Trace.writer, path, error)) return false;
  Trace.open = true;
  SetFrameLockHook(WriteFrame);
  return true;
}

static void (*RowTaker)(const char* row) = nullptr;

static void OfferFrame(int64_t frame) { RowTaker(FormatTraceRow(GatherFrameValues(frame)).c_str()); }

void StartTraceRows(void (*deliver)(const char* row)) {
  // Set before the hook, since OfferFrame calls through it from the first frame on.
  RowTaker = deliver;
  deliver((TraceHeader() + "\n").c_str());
  SetFrameLockHook(OfferFrame);
}

bool FinishLiveTrace(std::string& error) {
  // Unhooked first, so that no later frame reaches the writer once it is finished.
  SetFrameLockHook(nullptr);
  if (!Trace.failure.empty()) {
    error = Trace.failure;
    return false;
  }
  if (!Trace.open) return true;
  Trace.open = false;
  return FinishTrace(Trace.writer, error);
}
