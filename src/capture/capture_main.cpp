// kira-capture: the show rendered offline on the capture platform.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>

#include "common/version.h"
#include "driver/startup.h"
#include "capture/capture_session.h"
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

// Opens /dev/null on standard input, output and error where they are closed, so that no
// file opened later takes their place (and ffmpeg's messages never land in an output).
static void FillStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) continue;
    // The lowest free descriptor: this one, since those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) close(opened);
  }
}

static int Capture(int argc, char** argv) {
  CaptureParse parse = ParseCaptureOptions(argc, argv);
  if (!parse.error.empty()) {
    std::fprintf(stderr, "kira-capture: %s\n", parse.error.c_str());
    return kCaptureUsage;
  }
  if (parse.options.help) {
    std::fputs(CaptureUsage(), stdout);
    return kCaptureDone;
  }
  if (parse.options.version) {
    std::printf("kira-capture %s\n", kKiraVersion);
    return kCaptureDone;
  }

  static CaptureSession session;
  session.options = parse.options;
  // A stopped ffmpeg shows as a failed write, not as the end of this process.
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) std::signal(signal, Interrupted);
  std::string error;
  if (const int status = PrepareCapture(session, error); status != kCaptureDone) {
    std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
    return status;
  }
  const CaptureOptions& options = session.options;
  if (!options.loop && options.frames > CapturedFrames(options)) {
    std::fprintf(stderr, "kira-capture: the show ends at 250 s, so the capture stops after %lld frames (--loop plays on)\n",
                 static_cast<long long>(CapturedFrames(options)));
  }

  try {
    ConfigureCapturePlatform(session, !options.quiet && isatty(STDERR_FILENO));
    const int status = RunShow(nullptr, false);
    return FinishCapture(session, status);
  } catch (const std::bad_alloc&) {
    EndProgress(session.progress);
    AbandonCapture(session);
    std::fputs("kira-capture: out of memory; nothing was written\n", stderr);
    return kCaptureFailed;
  }
}

int main(int argc, char** argv) {
  FillStandardDescriptors();
  try {
    return Capture(argc, argv);
  } catch (const std::bad_alloc&) {
    KillVideoEncoder();
    RemovePendingFiles();
    std::fputs("kira-capture: out of memory; nothing was written\n", stderr);
    return kCaptureFailed;
  }
}
