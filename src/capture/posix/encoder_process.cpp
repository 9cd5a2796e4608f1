#include "capture/encoder_process.h"

// Processes on POSIX systems: posix_spawn with a pipe, waitid and waitpid, signals.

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

constexpr int kPipeBytes = 1 << 20;  // Pipe buffer to ffmpeg: fewer switches per 3 MB frame

bool StartProcess(const std::string& program, const std::vector<std::string>& args, int outputDescriptor,
                  int errorDescriptor, ProcessHandle& process, PipeHandle& input, std::string& reason) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    reason = std::strerror(errno);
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
  if (errorDescriptor >= 0) posix_spawn_file_actions_adddup2(&actions, errorDescriptor, STDERR_FILENO);
  // The program starts with no signal blocked, whatever is held here meanwhile.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (output >= 0 && output != outputDescriptor) close(output);
  if (failure != 0) {
    close(ends[1]);
    reason = std::strerror(failure);
    return false;
  }
  process = pid;
  input = ends[1];
  return true;
}

std::string WaitForProcess(ProcessHandle process) {
  // Left a zombie, so that its id cannot be another process's until ReleaseProcess.
  siginfo_t ended{};
  int result;
  do {
    result = waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return std::string("could not be waited for: ") + std::strerror(errno);
  if (ended.si_code == CLD_EXITED && ended.si_status == 0) return "";
  if (ended.si_code == CLD_EXITED) return "failed with exit status " + std::to_string(ended.si_status);
  return "was ended by signal " + std::to_string(ended.si_status);
}

void ReleaseProcess(ProcessHandle process) {
  while (waitpid(static_cast<pid_t>(process), nullptr, 0) < 0 && errno == EINTR) {
  }
}

void KillProcess(ProcessHandle process) {
  kill(static_cast<pid_t>(process), SIGKILL);
  ReleaseProcess(process);
}

void StopProcess(ProcessHandle process) { kill(static_cast<pid_t>(process), SIGTERM); }

void EndChildCapture(ProcessHandle process) {
  StopProcess(process);
  ReleaseProcess(process);
}

bool OpenPipe(int (&ends)[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

size_t ReadPipe(int readEnd, char* bytes, size_t size) {
  for (;;) {
    const ssize_t got = read(readEnd, bytes, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void ClosePipeDescriptor(int descriptor) { close(descriptor); }

std::string RunningProgramPath() {
  // The kernel names the program's file, however it was started.
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

size_t WritePipe(PipeHandle pipe, const char* bytes, size_t size, std::string& reason) {
  for (;;) {
    const ssize_t written = write(static_cast<int>(pipe), bytes, size);
    if (written > 0) return static_cast<size_t>(written);
    if (written < 0 && errno == EINTR) continue;
    reason = std::strerror(errno);
    return 0;
  }
}

void ClosePipe(PipeHandle pipe) { close(static_cast<int>(pipe)); }

std::vector<std::string> ProgramSearchFolders() {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> list;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry is the current folder.
    list.push_back(end > start ? folders.substr(start, end - start) : ".");
    start = end + 1;
  }
  return list;
}

std::string ProgramFileName(const std::string& name) { return name; }

bool IsProgramFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}
