#include "capture/interrupts.h"

// Interruptions on POSIX systems are signals, handled on the thread they interrupt.

#include <csignal>

#include "capture/output_file.h"
#include "capture/progress_bar.h"
#include "capture/video_encoder.h"

// An interrupted capture removes its unfinished files and stops ffmpeg, then ends as
// the signal would have ended it; so does one that a library aborts (FFTW does when
// memory runs out).
static void Interrupted(int signal) {
  KillVideoEncoder();
  RemovePendingFiles();
  ClearProgressLine();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallInterruptHandlers() {
  // A stopped ffmpeg shows as a failed write, not as the end of this process.
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) std::signal(signal, Interrupted);
}

// A signal handler runs on the thread it interrupts: nothing can happen meanwhile.
void HoldInterrupts() {}
void ReleaseInterrupts() {}
