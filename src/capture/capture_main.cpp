// kira-capture: the show rendered offline on the capture platform.

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "common/version.h"
#include "driver/startup.h"
#include "capture/capture_session.h"
#include "capture/output_file.h"
#include "capture/video_encoder.h"

// An interrupted capture removes its unfinished files and stops ffmpeg, then ends as
// the signal would have ended it.
static void Interrupted(int signal) {
  KillVideoEncoder();
  RemovePendingFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int main(int argc, char** argv) {
  CaptureParse parse = ParseCaptureOptions(argc, argv);
  if (!parse.error.empty()) {
    std::fprintf(stderr, "kira-capture: %s\n", parse.error.c_str());
    return kCaptureFailed;
  }
  if (parse.options.help) {
    std::fputs(CaptureUsage(), stdout);
    return 0;
  }
  if (parse.options.version) {
    std::printf("kira-capture %s\n", kKiraVersion);
    return 0;
  }

  static CaptureSession session;
  session.options = parse.options;
  // A stopped ffmpeg shows as a failed write, not as the end of this process.
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, Interrupted);
  std::string error;
  if (!PrepareCapture(session, error)) {
    std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
    return kCaptureFailed;
  }

  ConfigureCapturePlatform(session, !session.options.quiet && isatty(STDERR_FILENO));
  const int status = RunShow(nullptr, false);
  return FinishCapture(session, status);
}
