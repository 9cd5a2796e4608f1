#include "capture/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

constexpr int kPipeBytes = 1 << 20;                // Pipe buffer to ffmpeg: fewer switches per 3 MB frame
constexpr const char* kAudioBitrate = "192k";      // AAC bit rate of the sound track
constexpr const char* kSilentTrack = "anullsrc=channel_layout=stereo:sample_rate=44100";  // --no-sound

// The ffmpeg process while it runs, for KillVideoEncoder.
static volatile pid_t RunningEncoder = -1;

void KillVideoEncoder() {
  // Not SIGTERM: ffmpeg would go on to finish the file that is being removed. And waited
  // for: one that is opening its output as the signal comes would create it after the
  // caller has removed it.
  const pid_t encoder = RunningEncoder;
  if (encoder <= 0) return;
  kill(encoder, SIGKILL);
  while (waitpid(encoder, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat status;
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::string VideoContainerFor(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "mp4") return "mp4";
  if (extension == "mkv") return "matroska";
  return "";
}

// A path as ffmpeg's file protocol: without it, "a:b.mp4" names a protocol and "-x.mp4" an option.
static std::string FileUrl(const std::string& path) { return "file:" + path; }

std::vector<std::string> VideoEncoderArguments(const VideoSettings& s) {
  std::vector<std::string> args = {
      kVideoEncoderProgram, "-hide_banner", "-loglevel", "error", "-y",
      // The frames: raw 0x00RRGGBB words, which are bgr0 on a little-endian machine.
      "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", std::to_string(s.width) + "x" + std::to_string(s.height),
      "-framerate", std::to_string(s.fps), "-i", "pipe:0"};
  if (s.musicPath.empty()) {
    args.insert(args.end(), {"-f", "lavfi", "-i", kSilentTrack});
  } else {
    // The show's stream loops, so the sound track does too; it ends with the frames.
    args.insert(args.end(), {"-stream_loop", "-1", "-i", FileUrl(s.musicPath)});
  }
  args.insert(args.end(), {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "libx264", "-preset", s.preset, "-crf",
                           std::to_string(s.quality), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", kAudioBitrate, "-shortest"});
  const bool stream = s.outputPath.empty();
  // An MP4 on a stream cannot be gone back over: fragments carry what the index would.
  if (s.container == "mp4") args.insert(args.end(), {"-movflags", stream ? "+frag_keyframe+empty_moov" : "+faststart"});
  args.insert(args.end(), {"-f", s.container, stream ? "pipe:1" : FileUrl(s.outputPath)});
  return args;
}

bool StartVideoEncoder(VideoEncoder& encoder, const std::string& program, const VideoSettings& settings,
                       std::string& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  const std::vector<std::string> args = VideoEncoderArguments(settings);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // A larger pipe only saves time; the default one still works.
  fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);

  // Every descriptor of ours is close-on-exec; the duplicates on 0 and 1 lose that, and
  // standard error is shared so that ffmpeg's own report reaches the user.
  const int output = settings.outputDescriptor >= 0 ? settings.outputDescriptor
                                                    : open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  pid_t pid = -1;
  const int failure = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (output >= 0 && output != settings.outputDescriptor) close(output);
  if (failure != 0) {
    close(ends[1]);
    error = "cannot start " + program + ": " + std::strerror(failure);
    return false;
  }
  encoder.pid = pid;
  encoder.pipe = ends[1];
  RunningEncoder = pid;
  return true;
}

// Waits for ffmpeg and describes how it ended; empty when it succeeded.
static std::string WaitForEncoder(VideoEncoder& encoder) {
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(encoder.pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  encoder.pid = -1;
  RunningEncoder = -1;
  if (ended < 0) return std::string("ffmpeg could not be waited for: ") + std::strerror(errno);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status)) return "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status));
  return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
}

bool WriteVideoFrame(VideoEncoder& encoder, const Pixel* pixels, int width, int height, std::string& error) {
  if (encoder.pipe < 0) {
    // Stopped already: by a failed frame, or by the end.
    error = !encoder.failure.empty() ? encoder.failure
                                     : "writing " + encoder.file.finalPath + " failed: the video has ended";
    return false;
  }
  const char* bytes = reinterpret_cast<const char*>(pixels);
  size_t left = static_cast<size_t>(width) * height * sizeof(Pixel);
  while (left > 0) {
    const ssize_t written = write(encoder.pipe, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int failure = errno;
      close(encoder.pipe);
      encoder.pipe = -1;
      const std::string ending = WaitForEncoder(encoder);
      encoder.failure = "writing " + encoder.file.finalPath + " failed: " +
                        (ending.empty() ? std::string(std::strerror(failure)) : ending);
      error = encoder.failure;
      DiscardFile(encoder.file);
      return false;
    }
    bytes += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool FinishVideoEncoder(VideoEncoder& encoder, std::string& error) {
  if (!encoder.failure.empty()) {
    error = encoder.failure;
    return false;
  }
  if (encoder.pipe >= 0) close(encoder.pipe);
  encoder.pipe = -1;
  if (encoder.pid > 0) {
    const std::string ending = WaitForEncoder(encoder);
    if (!ending.empty()) {
      error = "writing " + encoder.file.finalPath + " failed: " + ending;
      DiscardFile(encoder.file);
      return false;
    }
  }
  return CommitFile(encoder.file, error);
}

void AbandonVideoEncoder(VideoEncoder& encoder) {
  if (encoder.pipe >= 0) close(encoder.pipe);
  encoder.pipe = -1;
  if (encoder.pid > 0) {
    kill(encoder.pid, SIGTERM);
    WaitForEncoder(encoder);
  }
  DiscardFile(encoder.file);
}
