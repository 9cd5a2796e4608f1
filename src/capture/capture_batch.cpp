#include "capture/capture_batch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

#include "capture/capture_session.h"
#include "capture/encoder_process.h"
#include "capture/file_system.h"
#include "capture/interrupts.h"
#include "capture/output_file.h"
#include "capture/progress_bar.h"
#include "capture/terminal.h"
#include "capture/video_encoder.h"

constexpr const char* kBatchExtension = ".mp4";           // What every video of a batch is
constexpr const char* kMessagePrefix = "kira-capture: ";  // How every line of a capture starts
constexpr std::chrono::milliseconds kRedrawPeriod{100};   // Between two looks at the running captures
constexpr ProcessHandle kNoCapture = 0;                   // A free slot of RunningCaptures: no child is 0

// The captures running now, for StopBatchCaptures; kNoCapture where none.
static volatile ProcessHandle RunningCaptures[kMaxBatchJobs] = {};

void StopBatchCaptures() {
  for (volatile ProcessHandle& slot : RunningCaptures) {
    const ProcessHandle capture = slot;
    if (capture != kNoCapture) EndChildCapture(capture);
  }
}

// The last piece of a path: the file's name.
static std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<BatchSong> NameBatchVideos(const std::vector<std::string>& songs, const std::string& folder) {
  const bool separated = !folder.empty() && std::string_view(kPathSeparators).find(folder.back()) != std::string_view::npos;
  const std::string prefix = separated ? folder : folder + kFolderSeparator;
  std::vector<BatchSong> batch;
  std::vector<std::string> taken;  // The names given so far, as the file system compares them
  for (const std::string& music : songs) {
    const std::string name = FileName(music);
    const size_t dot = name.find_last_of('.');
    // A name that is all extension (".ogg") keeps it.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string video = stem + kBatchExtension;
    for (int copy = 2; std::find(taken.begin(), taken.end(), NameAsCompared(video)) != taken.end(); ++copy) {
      video = stem + "-" + std::to_string(copy) + kBatchExtension;
    }
    taken.push_back(NameAsCompared(video));
    BatchSong song;
    song.music = music;
    song.video = prefix + video;
    batch.push_back(song);
  }
  return batch;
}

int DefaultBatchJobs(int cores, int songs) {
  return std::max(1, std::min(songs, std::max(1, cores / kCoresPerCapture)));
}

// True when arguments hold the option name, alone or as name=value.
static bool Given(const std::vector<std::string>& arguments, const std::string& name) {
  for (const std::string& argument : arguments) {
    if (argument == name || argument.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> SongCaptureArguments(const CaptureOptions& options, const BatchSong& song) {
  std::vector<std::string> arguments = options.songArguments;
  arguments.insert(arguments.end(), {"--music", song.music, "--video", song.video});
  if (!Given(arguments, "--frames") && !Given(arguments, "--seconds")) {
    arguments.insert(arguments.end(), {"--seconds", kSecondsOfMusic});
  }
  for (const char* flag : {"--quiet", "--progress-lines"}) {
    if (!Given(arguments, flag)) arguments.push_back(flag);
  }
  return arguments;
}

std::string BatchSummary(const std::vector<BatchSong>& songs, const std::string& folder, double realSeconds) {
  int made = 0, skipped = 0, failed = 0;
  int64_t bytes = 0;
  for (const BatchSong& song : songs) {
    if (song.outcome == BatchSong::Outcome::Made) {
      ++made;
      const PathStatus status = InspectPath(song.video);
      if (status.exists) bytes += status.size;
    }
    skipped += song.outcome == BatchSong::Outcome::Skipped;
    failed += song.outcome == BatchSong::Outcome::Failed;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%zu songs in %.1f s: %d videos made in %s (%s), %d skipped, %d failed",
                songs.size(), realSeconds, made, folder.c_str(), ReadableSize(bytes).c_str(), skipped, failed);
  return text;
}

// One capture of the batch while it runs: its process, the pipe of its standard output and
// error, and what its reader thread has seen of them.
struct RunningCapture {
  BatchSong* song = nullptr;
  int slot = 0;                       // Its place in RunningCaptures
  ProcessHandle process = kNoProcess;
  int readEnd = -1;
  std::thread reader;
  int64_t done = 0;                   // Frames it reported; under the batch's lock
  bool ended = false;                 // It has exited (not yet released); under the lock
  std::string ending;                 // How it ended: empty when it succeeded
};

// What the reader threads and the batch share.
struct BatchState {
  std::mutex lock;
  std::condition_variable changed;    // A capture ended
  std::deque<std::string> messages;   // Lines of the captures, with their songs, to print
};

// True when line is a count of frames, as --progress-lines writes them.
static bool IsFrameCount(const std::string& line) {
  return !line.empty() && line.size() < 19 && line.find_first_not_of("0123456789") == std::string::npos;
}

// The reader thread of a capture: frame counts and messages from its pipe until the pipe
// ends, then waits for the process to exit (without releasing it) and says so.
static void ReadCapture(RunningCapture& capture, BatchState& state) {
  std::string pending;
  char bytes[4096];
  auto take = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return;
    std::lock_guard<std::mutex> held(state.lock);
    if (IsFrameCount(line)) {
      capture.done = std::stoll(line);
      return;
    }
    if (line.rfind(kMessagePrefix, 0) == 0) line.erase(0, std::string_view(kMessagePrefix).size());
    state.messages.push_back(capture.song->music + ": " + line);
  };
  for (size_t got; (got = ReadPipe(capture.readEnd, bytes, sizeof bytes)) > 0;) {
    pending.append(bytes, got);
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      take(pending.substr(0, end));
    }
  }
  take(pending);
  const std::string ending = WaitForProcess(capture.process);
  std::lock_guard<std::mutex> held(state.lock);
  capture.ending = ending;
  capture.ended = true;
  state.changed.notify_all();
}

// Starts the capture of song in a free slot with its reader thread; false with error set.
static bool StartCapture(const std::string& program, const CaptureOptions& options, RunningCapture& capture,
                         BatchState& state, std::string& error) {
  std::vector<std::string> arguments = SongCaptureArguments(options, *capture.song);
  arguments.insert(arguments.begin(), program);
  int writeEnd = -1;
  std::string reason;
  // Held from the start to the note, so that an interruption cannot miss the capture; the
  // reader thread is made meanwhile, so it inherits the held signals and never takes one.
  HoldInterrupts();
  bool started = MakePipe(capture.readEnd, writeEnd, reason);
  PipeHandle input = kNoPipe;
  if (started) {
    started = StartProcess(program, arguments, writeEnd, writeEnd, capture.process, input, reason);
    ClosePipeDescriptor(writeEnd);
    if (started) {
      ClosePipe(input);
      RunningCaptures[capture.slot] = capture.process;
      capture.reader = std::thread(ReadCapture, std::ref(capture), std::ref(state));
    } else {
      ClosePipeDescriptor(capture.readEnd);
    }
  }
  ReleaseInterrupts();
  if (!started) error = "cannot start " + program + ": " + reason;
  return started;
}

// Lets go of an ended capture: its thread, its slot, its process and its pipe.
static void ReleaseCapture(RunningCapture& capture) {
  capture.reader.join();
  HoldInterrupts();
  RunningCaptures[capture.slot] = kNoCapture;
  ReleaseInterrupts();
  ReleaseProcess(capture.process);
  ClosePipeDescriptor(capture.readEnd);
}

// Prints a line of the batch, clearing the progress line first.
static void Say(const std::string& line) {
  ClearProgressLine();
  std::fprintf(stderr, "%s%s\n", kMessagePrefix, line.c_str());
}

// The batch's folder: used as it is, or made when its own folder exists; 0, or the exit
// status with error set.
static int PrepareBatchFolder(const std::string& folder, std::string& error) {
  const PathStatus status = InspectPath(folder);
  if (status.exists) {
    if (status.folder) return kCaptureDone;
    error = "--video-dir: " + folder + " is not a folder";
    return kCaptureUsage;
  }
  std::string reason;
  if (!MakeFolder(folder, reason)) {
    error = "--video-dir: cannot create " + folder + ": " + reason;
    return kCaptureFailed;
  }
  return kCaptureDone;
}

// Plans each song: skipped when its video exists (without -y), failed when it cannot be
// played, else the frames its capture makes. The songs left to make.
static int PlanSongs(const CaptureOptions& options, std::vector<BatchSong>& songs) {
  int pending = 0;
  for (BatchSong& song : songs) {
    std::string error;
    if (!options.overwrite && PathPresent(song.video)) {
      song.outcome = BatchSong::Outcome::Skipped;
      if (!options.quiet) Say("skipping " + song.music + ": " + song.video + " exists already (-y replaces it)");
      continue;
    }
    CaptureOptions one = options;
    if ((!options.allowSilence && !MusicPlayable(song.music, error)) ||
        (options.untilMusicEnds && !LearnMusicFrames(song.music, options.fps, one.frames, error))) {
      song.outcome = BatchSong::Outcome::Failed;
      Say(error);
      continue;
    }
    song.frames = CapturedFrames(one);
    ++pending;
  }
  return pending;
}

// The batch's progress line: videos done of those to make, then the frames as a capture's bar.
static std::string BatchProgress(int finished, int toMake, int64_t done, int64_t total, int fps, double seconds) {
  const std::string head = std::to_string(finished) + "/" + std::to_string(toMake) + " videos  ";
  return head + FormatProgress(done, total, fps, seconds, ProgressColumns() - static_cast<int>(head.size()));
}

int RunCaptureBatch(const CaptureOptions& options) {
  StopAlsoOnInterrupt(StopBatchCaptures);
  std::string error;
  const std::string program = RunningProgramPath();
  if (program.empty()) {
    Say("--video-dir: cannot tell where kira-capture itself is, to start the captures");
    return kCaptureFailed;
  }
  if (FindProgram(kVideoEncoderProgram).empty()) {
    Say("--video-dir needs the ffmpeg program, which is not installed (not found in PATH)");
    return kCaptureFailed;
  }
  if (const int status = PrepareBatchFolder(options.videoDir, error); status != kCaptureDone) {
    Say(error);
    return status;
  }
  std::vector<BatchSong> songs = NameBatchVideos(options.songs, options.videoDir);
  const auto start = std::chrono::steady_clock::now();
  const int toMake = PlanSongs(options, songs);
  int64_t total = 0, finishedFrames = 0;
  for (const BatchSong& song : songs) total += song.frames;
  const int jobs = options.jobs > 0 ? std::min(options.jobs, std::max(toMake, 1))
                                    : DefaultBatchJobs(static_cast<int>(std::thread::hardware_concurrency()), toMake);
  const bool shown = !options.quiet && StandardErrorIsTerminal();

  BatchState state;
  std::list<RunningCapture> running;  // Stays in place while its thread writes to it
  std::vector<bool> slotsTaken(static_cast<size_t>(jobs), false);
  auto next = songs.begin();
  int finished = 0;
  for (;;) {
    // Start captures up to the jobs, in the songs' order.
    while (static_cast<int>(running.size()) < jobs) {
      next = std::find_if(next, songs.end(), [](const BatchSong& s) { return s.outcome == BatchSong::Outcome::Pending; });
      if (next == songs.end()) break;
      RunningCapture& capture = running.emplace_back();
      capture.song = &*next++;
      capture.slot = static_cast<int>(std::find(slotsTaken.begin(), slotsTaken.end(), false) - slotsTaken.begin());
      if (!StartCapture(program, options, capture, state, error)) {
        capture.song->outcome = BatchSong::Outcome::Failed;
        ++finished;
        Say(error);
        running.pop_back();
        continue;
      }
      slotsTaken[static_cast<size_t>(capture.slot)] = true;
    }
    if (running.empty()) break;

    std::unique_lock<std::mutex> held(state.lock);
    state.changed.wait_for(held, kRedrawPeriod);
    std::deque<std::string> messages;
    messages.swap(state.messages);
    std::vector<RunningCapture*> ended;
    int64_t done = finishedFrames;
    for (RunningCapture& capture : running) {
      if (capture.ended) ended.push_back(&capture);
      done += std::min(capture.done, capture.song->frames);
    }
    held.unlock();

    for (const std::string& message : messages) Say(message);
    for (RunningCapture* capture : ended) {
      ReleaseCapture(*capture);
      slotsTaken[static_cast<size_t>(capture->slot)] = false;
      BatchSong& song = *capture->song;
      ++finished;
      if (capture->ending.empty()) {
        song.outcome = BatchSong::Outcome::Made;
        finishedFrames += song.frames;
      } else {
        song.outcome = BatchSong::Outcome::Failed;
        total -= song.frames;
        Say("no video of " + song.music + ": its capture " + capture->ending);
      }
      running.remove_if([capture](const RunningCapture& c) { return &c == capture; });
    }
    if (shown) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ShowProgressLine(BatchProgress(finished, toMake, done, total, options.fps, seconds));
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (shown) ClearProgressLine();
  if (!options.quiet) Say(BatchSummary(songs, options.videoDir, seconds));
  const bool anyFailed = std::any_of(songs.begin(), songs.end(),
                                     [](const BatchSong& song) { return song.outcome == BatchSong::Outcome::Failed; });
  return anyFailed ? kCaptureFailed : kCaptureDone;
}
