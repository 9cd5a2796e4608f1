#include "capture/capture_session.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/installed_files.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "platform/audio_library.h"
#include "platform/audio/music_file.h"
#include "platform/capture/capture_platform.h"
#include "capture/interrupts.h"
#include "capture/output_file.h"
#include "capture/png_writer.h"
#include "platform/display_kit.h"
#include "render/gentle_flashes.h"

bool MusicPlayable(const std::string& path, std::string& error) {
  constexpr const char* kMend = " (--allow-silence renders the show without music)";
  std::string reason;
  // A file that is not there or cannot be read: the reason alone says what is wrong.
  if (!PathPresent(path)) {
    error = "cannot play the music " + path + ": it does not exist";
    return false;
  }
  if (!ReadableFile(path, reason)) {
    error = "cannot play the music " + path + ": " + reason;
    return false;
  }
  int code = kAudioOk;
  if (MusicFile::Open(path.c_str(), code) == nullptr) {
    error = "cannot play the music " + path + ": it is not music kira can read" + kMend;
    return false;
  }
  return true;
}

bool LearnMusicFrames(const std::string& path, int fps, int64_t& frames, std::string& error) {
  int code = kAudioOk;
  const std::unique_ptr<MusicFile> music = MusicFile::Open(path.c_str(), code);
  if (music == nullptr) {
    error = std::string("--seconds ") + kSecondsOfMusic + ": the music " + path + " cannot be played, so it has no length";
    return false;
  }
  frames = MusicLengthFrames(music->Links(), fps);
  return true;
}

// True when path ends in a separator between folders ("/", or also "\\" on Windows).
static bool EndsInSeparator(const std::string& path) {
  return !path.empty() && std::string_view(kPathSeparators).find(path.back()) != std::string_view::npos;
}

// True when the name is one the PNG frames take: frame-NNNNNN.png, six digits or more.
static bool IsFrameName(const std::string& name) {
  constexpr size_t kPrefix = 6, kSuffix = 4;  // "frame-" and ".png"
  if (name.size() < kPrefix + 6 + kSuffix || name.rfind("frame-", 0) != 0) return false;
  if (name.compare(name.size() - kSuffix, kSuffix, ".png") != 0) return false;
  const std::string digits = name.substr(kPrefix, name.size() - kPrefix - kSuffix);
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

// True when folder holds a PNG frame already.
static bool HoldsFrames(const std::string& folder) {
  bool found = false;
  for (const std::string& name : FolderEntryNames(folder)) found = found || IsFrameName(name);
  return found;
}

// The first name of a frame in folder that is neither a file nor a link: a FIFO there would
// hang the capture, a device swallow the frame. Empty when there is none.
static std::string OddFrameEntry(const std::string& folder) {
  for (const std::string& name : FolderEntryNames(folder)) {
    if (!IsFrameName(name)) continue;
    const NodeType type = LookAtPath(folder + "/" + name).type;
    if (type != NodeType::Regular && type != NodeType::Link) return name;
  }
  return "";
}

// Proves that a file can be made in folder, by making and removing the first frame's temporary file.
static bool FolderWritable(const std::string& folder, std::string& error) {
  std::string reason;
  // An append-only folder would keep the probe, and every frame's temporary name.
  const std::string problem = SystemReplaceProblem(FramePngPath(folder, 0));
  if (!problem.empty()) {
    error = "--png " + folder + ": " + problem;
    return false;
  }
  if (!ProbeNewFile(TemporaryPathFor(FramePngPath(folder, 0)), reason)) {
    error = "--png: cannot write frames in " + folder + ": " + reason;
    return false;
  }
  return true;
}

// An output or an input of the run, for the clash check.
struct NamedPath {
  std::string label;  // How the user named it: "--trace t.csv", "the music qx-kirara.ogg"
  OutputTarget file;
};

// Checks the --png folder: a folder, or a name to create in a folder that exists.
static int CheckPngFolder(const CaptureOptions& options, std::string& error) {
  if (PathPresent(options.png)) {
    if (!InspectPath(options.png).folder) {
      error = "--png: " + options.png + " is not a folder";
      return kCaptureUsage;
    }
    if (!options.overwrite && HoldsFrames(options.png)) {
      error = "--png: " + options.png + " holds frames already (-y or --overwrite replaces them)";
      return kCaptureUsage;
    }
    if (const std::string odd = OddFrameEntry(options.png); !odd.empty()) {
      error = "--png: " + odd + " in " + options.png + " is not a file, so no frame can replace it";
      return kCaptureUsage;
    }
    return kCaptureDone;
  }
  std::string named = options.png;
  while (named.size() > 1 && EndsInSeparator(named)) named.pop_back();
  const std::string parent = FolderOf(named);
  if (!InspectPath(parent).folder) {
    error = "--png: cannot create the PNG folder " + options.png + ": its folder " + parent + " does not exist";
    return kCaptureFailed;
  }
  return kCaptureDone;
}

// The first pair of paths that name one file, an output or an input that is a frame of the
// PNG folder, or an output that exists without -y; a usage error.
static int CheckClashes(const CaptureSession& session, const std::vector<NamedPath>& outputs,
                        const std::vector<NamedPath>& inputs, std::string& error) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (SameOutput(outputs[i].file, outputs[j].file)) {
        error = outputs[i].label + " and " + outputs[j].label + " are the same file";
        return kCaptureUsage;
      }
    }
    for (const NamedPath& input : inputs) {
      if (SameOutput(outputs[i].file, input.file)) {
        error = outputs[i].label + " would replace " + input.label;
        return kCaptureUsage;
      }
    }
  }
  const CaptureOptions& options = session.options;
  const PathStatus png = options.png.empty() ? PathStatus{} : InspectPath(options.png);
  if (png.exists) {
    for (const std::vector<NamedPath>* paths : {&outputs, &inputs}) {
      for (const NamedPath& path : *paths) {
        if (path.file.folderDevice == png.device && path.file.folderInode == png.inode && IsFrameName(path.file.name)) {
          error = path.label + " is a frame of --png " + options.png;
          return kCaptureUsage;
        }
      }
    }
  }
  for (const NamedPath& output : outputs) {
    if (output.file.kind == OutputKind::Regular && !options.overwrite) {
      error = output.label + " exists already (-y or --overwrite replaces it)";
      return kCaptureUsage;
    }
  }
  return kCaptureDone;
}

// Resolve: the show's folder, and the music and parameters paths in it or as given.
static int ResolveCapturePaths(CaptureSession& session, std::string& error) {
  const CaptureOptions& options = session.options;
  std::string reason;
  std::string folder;
  if (!options.dir.empty()) {
    const PathStatus status = InspectPath(options.dir);
    if (!status.exists) {
      error = "--dir: cannot use " + options.dir + ": " + status.problem;
      return kCaptureFailed;
    }
    if (!status.folder) {
      error = "--dir: " + options.dir + " is not a folder";
      return kCaptureUsage;
    }
    folder = EndsInSeparator(options.dir) ? options.dir : options.dir + "/";
  }
  session.musicPath = options.music.empty() ? folder + kMusicFile : options.music;
  // A show's folder without music plays the demo track installed with the program, as kira does.
  if (options.music.empty() && !PathPresent(session.musicPath)) {
    const std::string installed = InstalledShareFile(kMusicFile);
    if (!installed.empty() && PathPresent(installed)) session.musicPath = installed;
  }
  session.paramsPath = options.params.empty() ? folder + kParametersFile : options.params;
  if (!options.params.empty() && !ReadableFile(options.params, reason)) {
    error = "--params: cannot read " + options.params + ": " + reason;
    return kCaptureFailed;
  }
  if (!options.video.empty()) {
    if (VideoContainerFor(options.video).empty()) {
      error = "--video: " + options.video + " must end in .mp4 or .mkv";
      return kCaptureUsage;
    }
  }
  return kCaptureDone;
}

// Examine: every output and input looked at before anything is created; what each output
// names, clashes between them, the music, ffmpeg, and outputs that cannot be replaced.
static int ExamineCapturePaths(CaptureSession& session, std::string& error) {
  const CaptureOptions& options = session.options;
  std::vector<NamedPath> outputs, inputs;
  for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--trace", options.trace},
                                     std::pair<const char*, const std::string&>{"--video", options.video},
                                     std::pair<const char*, const std::string&>{"--png", options.png}}) {
    if (path.empty()) continue;
    NamedPath output{std::string(option) + " " + path, ExamineOutput(path)};
    // The folder is checked on its own below.
    if (std::string(option) != "--png") {
      if (output.file.kind == OutputKind::Refused) {
        error = option + std::string(": cannot write ") + path + ": " + output.file.problem;
        return kCaptureUsage;
      }
      if (output.file.kind == OutputKind::Unreachable) {
        error = option + std::string(": cannot write ") + path + ": " + output.file.problem;
        return kCaptureFailed;
      }
    }
    outputs.push_back(output);
  }
  inputs.push_back({(options.music.empty() ? "the music " : "--music ") + session.musicPath,
                    ExamineOutput(session.musicPath)});
  inputs.push_back({(options.params.empty() ? "the parameters file " : "--params ") + session.paramsPath,
                    ExamineOutput(session.paramsPath)});
  if (!options.png.empty()) {
    if (const int status = CheckPngFolder(options, error); status != kCaptureDone) return status;
  }
  if (const int status = CheckClashes(session, outputs, inputs, error); status != kCaptureDone) return status;

  // The environment: music, ffmpeg, and outputs that exist but cannot be replaced.
  if (!options.allowSilence && !MusicPlayable(session.musicPath, error)) return kCaptureFailed;
  if (options.untilMusicEnds && !LearnMusicFrames(session.musicPath, options.fps, session.options.frames, error)) {
    return kCaptureFailed;
  }
  if (!options.video.empty()) {
    session.videoProgram = FindProgram(kVideoEncoderProgram);
    if (session.videoProgram.empty()) {
      error = "--video needs the ffmpeg program, which is not installed (not found in PATH)";
      return kCaptureFailed;
    }
  }
  for (const NamedPath& output : outputs) {
    const std::string problem = ReplaceProblem(output.file);
    if (!problem.empty()) {
      error = output.label + ": " + problem;
      return kCaptureFailed;
    }
  }
  return kCaptureDone;
}

// Create: the trace, the video's temporary file and the PNG folder; what was made is
// removed again when one of them fails.
static int CreateCaptureOutputs(CaptureSession& session, std::string& error) {
  const CaptureOptions& options = session.options;
  if (!options.trace.empty() && !OpenTrace(session.trace, options.trace, error)) {
    error = "--trace: " + error;
    AbandonCapture(session);
    return kCaptureFailed;
  }
  if (!options.video.empty()) {
    if (!PrepareFile(options.video, session.video.file, error)) {
      error = "--video: " + error;
      AbandonCapture(session);
      return kCaptureFailed;
    }
    // ffmpeg opens the temporary file by its name; only a stream is handed over open.
    if (!session.video.file.stream) {
      CloseDescriptor(session.video.file.descriptor);
      session.video.file.descriptor = -1;
    }
  }
  if (!options.png.empty()) {
    if (!InspectPath(options.png).exists) {
      std::string reason;
      if (!MakeFolder(options.png, reason)) {
        error = "--png: cannot create the PNG folder " + options.png + ": " + reason;
        AbandonCapture(session);
        return kCaptureFailed;
      }
      session.pngFolderMade = true;
      RegisterMadeFolder(options.png);
    }
    if (!FolderWritable(options.png, error)) {
      AbandonCapture(session);
      return kCaptureFailed;
    }
  }
  return kCaptureDone;
}

int PrepareCapture(CaptureSession& session, std::string& error) {
  if (const int status = ResolveCapturePaths(session, error); status != kCaptureDone) return status;
  if (const int status = ExamineCapturePaths(session, error); status != kCaptureDone) return status;
  return CreateCaptureOutputs(session, error);
}

void ConfigureCapturePlatform(CaptureSession& session, bool progressShown) {
  const CaptureOptions& options = session.options;
  CaptureConfig = CaptureSetup{};
  CaptureConfig.fps = options.fps;
  CaptureConfig.lastFrame = options.frames > 0 ? options.frames - 1 : -1;
  CaptureConfig.keys = options.keys;
  // The show's own names, found in --dir without changing folder, so that relative
  // outputs stay where the user started; the session outlives the show.
  CaptureConfig.musicPath = session.musicPath;
  ParametersPath = session.paramsPath.c_str();
  CaptureConfig.fullscreen = !options.windowed;
  CaptureConfig.sound = !options.noSound;
  CaptureConfig.loop = options.loop;
  CaptureConfig.overlay = options.overlay;
  GentleOption = options.gentle;
  // The values are read at the lock, when the sequencer has stepped and the composer has
  // not yet drawn; the frame presented next carries them.
  CaptureConfig.lock = [&session](int64_t frame) { session.locked = GatherFrameValues(frame); };
  CaptureConfig.present = [&session](int64_t, const Pixel* pixels, int width, int height) {
    PresentCapturedFrame(session, session.locked, pixels, width, height);
  };
  ResetCapturePlatform();
  StartProgress(session.progress, progressShown, CapturedFrames(options), options.fps);
}

// Records the failure and stops the show through its kit error handler.
[[noreturn]] static void FailDuringShow(CaptureSession& session, const std::string& error) {
  EndProgress(session.progress);
  session.failure = error;
  throw DynamicError(error);
}

// The picture the video and the PNG frames take: the frame itself, or with --size the
// frame enlarged onto the output's size; width and height become the picture's.
static const Pixel* OutputPicture(CaptureSession& session, const Pixel* pixels, int& width, int& height) {
  const CaptureOptions& options = session.options;
  if (options.outputWidth == width && options.outputHeight == height) return pixels;
  FrameScaler& scaler = session.scaler;
  if (scaler.sourceWidth != width || scaler.sourceHeight != height) {
    scaler = MakeFrameScaler(width, height, options.outputWidth, options.outputHeight, options.integerScale);
    session.scaled.assign(static_cast<size_t>(options.outputWidth) * options.outputHeight, 0);
  }
  ScaleFrame(scaler, pixels, width, session.scaled.data(), options.outputWidth);
  width = options.outputWidth;
  height = options.outputHeight;
  return session.scaled.data();
}

void PresentCapturedFrame(CaptureSession& session, const FrameValues& values, const Pixel* frame, int width,
                          int height) {
  const CaptureOptions& options = session.options;
  std::string error;
  if (session.trace.stream != nullptr && !WriteTraceRow(session.trace, values, error)) FailDuringShow(session, error);
  const bool pictured = !options.video.empty() || (!options.png.empty() && FrameSelected(options.pngFrames, values.frame));
  const Pixel* pixels = pictured ? OutputPicture(session, frame, width, height) : frame;
  if (!options.png.empty() && FrameSelected(options.pngFrames, values.frame)) {
    const std::string path = FramePngPath(options.png, values.frame);
    if (!WriteFramePng(path, pixels, width, height, error)) FailDuringShow(session, error);
    const PathStatus written = InspectPath(path);
    if (written.exists) session.pngBytes += written.size;
    ++session.pngWritten;
  }
  if (!options.video.empty()) {
    if (!session.videoStarted) {
      // The sound track is the music as the show plays it: none when the stream did not
      // open or the volume is 0.
      const CaptureMusicState music = CaptureMusic();
      VideoSettings settings;
      settings.outputPath = session.video.file.tempPath;
      settings.outputDescriptor = session.video.file.descriptor;
      settings.container = VideoContainerFor(options.video);
      settings.quality = options.videoQuality;
      settings.preset = options.videoPreset;
      settings.width = width;
      settings.height = height;
      settings.fps = options.fps;
      if (music.streamOpen && music.playing && !music.muted) {
        settings.musicPath = music.path;
        settings.musicChannels = music.channels;
      }
      settings.frames = CapturedFrames(options);
      if (!StartVideoEncoder(session.video, session.videoProgram, settings, error)) FailDuringShow(session, error);
      session.videoStarted = true;
    }
    if (!WriteVideoFrame(session.video, pixels, width, height, error)) FailDuringShow(session, error);
  }
  ++session.framesDone;
  AdvanceProgress(session.progress, session.framesDone);
  if (options.progressLines) {
    std::printf("%lld\n", static_cast<long long>(session.framesDone));
    std::fflush(stdout);
  }
}

void AbandonCapture(CaptureSession& session) {
  AbandonTrace(session.trace);
  AbandonVideoEncoder(session.video);
  // Only a folder this run made, and only when empty: frames that were complete stay.
  if (session.pngFolderMade) RemoveEmptyFolder(session.options.png);
}

std::string ReadableSize(int64_t bytes) {
  char text[32];
  if (bytes < 1000) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  } else if (bytes < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
  } else if (bytes < 1000LL * 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  }
  return text;
}

// "name (size)" of a finished output; a stream has no size of its own.
static std::string OutputSummary(const std::string& path, const PendingFile& file) {
  const PathStatus status = file.stream ? PathStatus{} : InspectPath(path);
  if (!status.exists) return path;
  return path + " (" + ReadableSize(status.size) + ")";
}

std::string CaptureSummary(const CaptureSession& session, double realSeconds) {
  const CaptureOptions& options = session.options;
  char head[128];
  std::snprintf(head, sizeof head, "%lld frames, %.1f s of the show in %.1f s: ",
                static_cast<long long>(session.framesDone),
                static_cast<double>(session.framesDone) / options.fps, realSeconds);
  std::vector<std::string> parts;
  if (!options.video.empty()) parts.push_back(OutputSummary(options.video, session.video.file));
  if (!options.trace.empty()) parts.push_back(OutputSummary(options.trace, session.trace.file));
  if (!options.png.empty()) {
    parts.push_back(options.png + " (" + std::to_string(session.pngWritten) + " PNG, " +
                    ReadableSize(session.pngBytes) + ")");
  }
  std::string summary = head;
  for (size_t i = 0; i < parts.size(); ++i) summary += (i > 0 ? ", " : "") + parts[i];
  return summary;
}

int FinishCapture(CaptureSession& session, int showStatus) {
  if (!session.failure.empty()) {
    AbandonCapture(session);
    return kCaptureFailed;
  }
  // The display kit stopped the show (a surface without memory, say), and said why: the
  // outputs are not whole.
  if (showStatus == kExitFailed) {
    EndProgress(session.progress);
    AbandonCapture(session);
    return kCaptureFailed;
  }
  const bool shown = session.progress.shown;
  const double realSeconds = EndProgress(session.progress);
  std::string error;
  bool finished = EndTrace(session.trace, error);
  if (finished && !session.options.video.empty()) {
    if (session.videoStarted) {
      finished = EndVideoEncoder(session.video, error);
    } else {
      error = "no frame was rendered, so " + session.options.video + " was not made";
      finished = false;
    }
  }
  // Every output is whole before any is put in place, and all are put in place at once: an
  // interruption comes before (nothing replaced) or after (everything replaced), never between.
  if (finished) {
    HoldInterrupts();
    finished = CommitFile(session.trace.file, error) && CommitFile(session.video.file, error);
    ReleaseInterrupts();
  }
  if (!finished) {
    std::fprintf(stderr, "kira-capture: %s\n", error.c_str());
    AbandonCapture(session);
    return kCaptureFailed;
  }
  if (shown) std::fprintf(stderr, "kira-capture: %s\n", CaptureSummary(session, realSeconds).c_str());
  return showStatus;
}
