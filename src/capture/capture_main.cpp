// kira-capture: the show rendered offline on the capture platform.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "common/version.h"
#include "driver/startup.h"
#include "capture/capture_batch.h"
#include "capture/capture_session.h"
#include "capture/encoder_process.h"
#include "capture/interrupts.h"
#include "capture/listen_recording.h"
#include "capture/output_file.h"
#include "capture/progress_bar.h"
#include "capture/terminal.h"
#ifdef KIRA_PAGE_CAPTURE
#include "capture/web/page_frames.h"
#endif

// Works in stages that can each return an exit status: parse, help or version, batch, then a
// single capture. Bad arguments, help and version return before interrupt handlers are installed
// or a session exists.
static int Capture(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // The null ends the array as in main's argv; the count passed below leaves it out. The pointers
  // borrow from arguments, which must stay unchanged while they are in use.
  argv.push_back(nullptr);
  CaptureParse parse = ParseCaptureOptions(static_cast<int>(arguments.size()), argv.data());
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

  // A batch needs no session here, because each song is captured by a child process.
  if (!parse.options.videoDir.empty()) {
    InstallInterruptHandlers();
    return RunCaptureBatch(parse.options);
  }

  static CaptureSession session;
  session.options = parse.options;
  InstallInterruptHandlers();
  std::string error;
  // --listen: the recording is made first, and is the music from then on.
  static ListenRecording recording;
  // listenFrames counts at kListenRate, not at the video's fps.
  if (parse.options.listenFrames > 0) {
    if (!RecordListening(parse.options.input, parse.options.listenFrames, parse.options.keepRecording,
                         parse.options.overwrite, !parse.options.quiet && StandardErrorIsTerminal(), recording, error)) {
      std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
      return kCaptureFailed;
    }
    session.options.music = recording.path;
  }
  const int prepared = PrepareCapture(session, error);
  if (prepared != kCaptureDone) {
    // Each return from here on calls EndRecording first, even when --listen was not given.
    EndRecording(recording);
    std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
    return prepared;
  }
  const CaptureOptions& options = session.options;
  // If the show lasts 15002 frames and --frames asks for 20000, CapturedFrames gives 15002 and the
  // note is printed. With no length given, frames is 0 and the test fails.
  if (!options.loop && options.frames > CapturedFrames(options)) {
    std::fprintf(stderr, "kira-capture: the show ends at %s, so the capture stops after %lld frames (--loop plays on)\n",
                 ShowLengthText().c_str(), static_cast<long long>(CapturedFrames(options)));
  }

  try {
    ConfigureCapturePlatform(session, !options.quiet && StandardErrorIsTerminal());
#ifdef KIRA_PAGE_CAPTURE
    HandFramesToPage();
#endif
    // RunShow is an argument, so the whole show has run before FinishCapture starts.
    const int status = FinishCapture(session, RunShow(nullptr, false));
    EndRecording(recording);
    return status;
  } catch (const std::bad_alloc&) {
    EndProgress(session.progress);
    AbandonCapture(session);
    EndRecording(recording);
    std::fputs("kira-capture: out of memory; nothing was written\n", stderr);
    return kCaptureFailed;
  }
}

// Catches memory running out outside Capture's own try block, such as while parsing or preparing.
// The session is out of scope here, so cleanup uses calls that need none.
static int CaptureOrReport(int argc, char** argv) {
  try {
    return Capture(ProgramArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    KillVideoEncoder();
    RemovePendingFiles();
    std::fputs("kira-capture: out of memory; nothing was written\n", stderr);
    return kCaptureFailed;
  }
}

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const int status = CaptureOrReport(argc, argv);
#ifdef KIRA_PAGE_CAPTURE
  TellPageTheEnd(status);
#endif
  return status;
}
