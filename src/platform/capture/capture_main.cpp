// kira-capture: the show rendered offline on the capture platform.

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "driver/startup.h"
#include "platform/capture/capture_session.h"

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

  static CaptureSession session;
  session.options = parse.options;
  std::string error;
  if (!PrepareCapture(session, error)) {
    std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
    return kCaptureFailed;
  }
  // A stopped ffmpeg shows as a failed write, not as the end of this process.
  signal(SIGPIPE, SIG_IGN);

  ConfigureCapturePlatform(session, !session.options.quiet && isatty(STDERR_FILENO));
  const int status = RunShow(nullptr, false);
  return FinishCapture(session, status);
}
