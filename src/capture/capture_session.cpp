#include "capture/capture_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/show_state.h"
#include "platform/capture/capture_platform.h"
#include "capture/output_file.h"
#include "capture/png_writer.h"
#include "platform/display_kit.h"

int64_t FramesUntilShowEnd(int fps) {
  // The end test passes on the first frame whose clock is past the show's length; that
  // frame is still composed and presented.
  int64_t frame = static_cast<int64_t>(ShowLengthMs) * fps / 1000;
  while (SimulatedClockMs(frame, fps) <= static_cast<uint32_t>(ShowLengthMs)) ++frame;
  return frame + 1;
}

// True when path names a regular file that can be read.
static bool ReadableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), R_OK) == 0;
}

// Creates the PNG folder when it is missing and proves that frames can be written there.
static bool PreparePngFolder(const std::string& folder, std::string& error) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) {
    if (mkdir(folder.c_str(), 0755) != 0) {
      error = "cannot create the PNG folder " + folder + ": " + std::strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(status.st_mode)) {
    error = "--png: " + folder + " is not a folder";
    return false;
  }
  PendingFile probe;
  if (!PrepareFile(FramePngPath(folder, 0), probe, error)) return false;
  DiscardFile(probe);
  return true;
}

bool PrepareCapture(CaptureSession& session, std::string& error) {
  CaptureOptions& options = session.options;
  for (std::string* path : {&options.dir, &options.music, &options.params, &options.video, &options.png, &options.trace}) {
    *path = AbsolutePath(*path);
  }
  if (!options.music.empty() && !ReadableFile(options.music)) {
    error = "--music: cannot read " + options.music;
    return false;
  }
  if (!options.params.empty() && !ReadableFile(options.params)) {
    error = "--params: cannot read " + options.params;
    return false;
  }
  if (!options.video.empty()) {
    if (VideoContainerFor(options.video).empty()) {
      error = "--video: " + options.video + " must end in .mp4 or .mkv";
      return false;
    }
    session.videoProgram = FindProgram(kVideoEncoderProgram);
    if (session.videoProgram.empty()) {
      error = "--video needs the ffmpeg program, which is not installed (not found in PATH)";
      return false;
    }
  }
  if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
    error = "--dir: cannot change to " + options.dir + ": " + std::strerror(errno);
    return false;
  }
  if (!options.png.empty() && !PreparePngFolder(options.png, error)) return false;
  if (!options.trace.empty() && !OpenTrace(session.trace, options.trace, error)) {
    AbandonTrace(session.trace);
    return false;
  }
  if (!options.video.empty() && !PrepareFile(options.video, session.video.file, error)) {
    AbandonTrace(session.trace);
    return false;
  }
  return true;
}

void ConfigureCapturePlatform(CaptureSession& session, bool progressShown) {
  const CaptureOptions& options = session.options;
  CaptureConfig = CaptureSetup{};
  CaptureConfig.fps = options.fps;
  CaptureConfig.lastFrame = options.frames > 0 ? options.frames - 1 : -1;
  CaptureConfig.keys = options.keys;
  CaptureConfig.musicPath = options.music;
  // The show reads its parameters from here instead of its own file; the options outlive the show.
  if (!options.params.empty()) ParametersPath = options.params.c_str();
  CaptureConfig.fullscreen = !options.windowed;
  CaptureConfig.sound = !options.noSound;
  CaptureConfig.loop = options.loop;
  CaptureConfig.overlay = options.overlay;
  // The values are read at the lock, when the sequencer has stepped and the composer has
  // not yet drawn; the frame presented next carries them.
  CaptureConfig.lock = [&session](int64_t frame) { session.locked = GatherFrameValues(frame); };
  CaptureConfig.present = [&session](int64_t, const Pixel* pixels, int width, int height) {
    PresentCapturedFrame(session, session.locked, pixels, width, height);
  };
  ResetCapturePlatform();
  const int64_t total = options.frames > 0 ? options.frames : FramesUntilShowEnd(options.fps);
  StartProgress(session.progress, progressShown, total, options.fps);
}

// Records the failure and stops the show through its kit error handler.
[[noreturn]] static void FailDuringShow(CaptureSession& session, const std::string& error) {
  EndProgress(session.progress, session.framesDone);
  session.failure = error;
  throw DynamicError("kira-capture: " + error);
}

void PresentCapturedFrame(CaptureSession& session, const FrameValues& values, const Pixel* pixels, int width,
                          int height) {
  const CaptureOptions& options = session.options;
  std::string error;
  if (session.trace.stream != nullptr && !WriteTraceRow(session.trace, values, error)) FailDuringShow(session, error);
  if (!options.png.empty() && FrameSelected(options.pngFrames, values.frame) &&
      !WriteFramePng(FramePngPath(options.png, values.frame), pixels, width, height, error)) {
    FailDuringShow(session, error);
  }
  if (!options.video.empty()) {
    if (!session.videoStarted) {
      // The sound track is the music as the show plays it: none when the stream did not
      // open or the volume is 0.
      const CaptureMusicState music = CaptureMusic();
      VideoSettings settings;
      settings.outputPath = session.video.file.tempPath;
      settings.container = VideoContainerFor(options.video);
      settings.width = width;
      settings.height = height;
      settings.fps = options.fps;
      if (music.streamOpen && music.playing && !music.muted) settings.musicPath = music.path;
      if (!StartVideoEncoder(session.video, session.videoProgram, settings, error)) FailDuringShow(session, error);
      session.videoStarted = true;
    }
    if (!WriteVideoFrame(session.video, pixels, width, height, error)) FailDuringShow(session, error);
  }
  ++session.framesDone;
  AdvanceProgress(session.progress, session.framesDone);
}

void AbandonCapture(CaptureSession& session) {
  AbandonTrace(session.trace);
  AbandonVideoEncoder(session.video);
}

int FinishCapture(CaptureSession& session, int showStatus) {
  if (!session.failure.empty()) {
    AbandonCapture(session);
    return kCaptureFailed;
  }
  EndProgress(session.progress, session.framesDone);
  std::string error;
  bool finished = FinishTrace(session.trace, error);
  if (finished && !session.options.video.empty()) {
    if (session.videoStarted) {
      finished = FinishVideoEncoder(session.video, error);
    } else {
      error = "no frame was rendered, so " + session.options.video + " was not made";
      finished = false;
    }
  }
  if (!finished) {
    std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
    AbandonCapture(session);
    return kCaptureFailed;
  }
  return showStatus;
}
