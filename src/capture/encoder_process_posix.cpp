#include "capture/encoder_process.h"

// ffmpeg on POSIX systems: posix_spawn with a pipe, waitpid, signals.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "capture/interrupts.h"

extern char** environ;

constexpr int kPipeBytes = 1 << 20;  // Pipe buffer to ffmpeg: fewer switches per 3 MB frame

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

bool StartEncoderProcess(VideoEncoder& encoder, const std::string& program, const std::vector<std::string>& args,
                         int outputDescriptor, std::string& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // A larger pipe only saves time; the default one still works.
  fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);

  // Every descriptor of ours is close-on-exec; the duplicates on 0 and 1 lose that, and
  // standard error is shared so that ffmpeg's own report reaches the user.
  const int output = outputDescriptor >= 0 ? outputDescriptor : open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  // ffmpeg starts with no signal blocked, whatever is held here meanwhile.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  HoldInterrupts();
  const int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  if (failure == 0) RunningEncoder = pid;
  ReleaseInterrupts();
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (output >= 0 && output != outputDescriptor) close(output);
  if (failure != 0) {
    close(ends[1]);
    error = "cannot start " + program + ": " + std::strerror(failure);
    return false;
  }
  encoder.pid = pid;
  encoder.pipe = ends[1];
  return true;
}

std::string WaitForEncoder(VideoEncoder& encoder) {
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

bool WriteEncoderInput(VideoEncoder& encoder, const char* bytes, size_t size, std::string& reason) {
  while (size > 0) {
    const ssize_t written = write(static_cast<int>(encoder.pipe), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      reason = std::strerror(errno);
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void CloseEncoderInput(VideoEncoder& encoder) {
  if (encoder.pipe >= 0) close(static_cast<int>(encoder.pipe));
  encoder.pipe = -1;
}

void StopEncoder(VideoEncoder& encoder) { kill(encoder.pid, SIGTERM); }
