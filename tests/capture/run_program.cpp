/*
 * Runs a program in a forked child, catches its output and errors in two temporary files, and
 * returns both texts with the exit status or signal. With files instead of pipes, a child that
 * writes much cannot block while the parent waits. The limits are applied in the child between
 * fork and exec, so the test process keeps its own folder, PATH and signal handling.
 */
#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder that cannot be opened gives an empty list, just like an empty one.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramLimits& limits) {
  char outputName[] = "/tmp/kira-run-output-XXXXXX";
  char errorName[] = "/tmp/kira-run-errors-XXXXXX";
  const int output = mkstemp(outputName);
  const int errors = mkstemp(errorName);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  ProgramRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    // The program starts with standard input, output and error only, as from a shell.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    if (!limits.folder.empty() && chdir(limits.folder.c_str()) != 0) _exit(127);
    // execv() does not search PATH, so this matters only for programs that the child starts
    // itself.
    if (!limits.path.empty()) setenv("PATH", limits.path.c_str(), 1);
    if (limits.fileSizeLimit > 0) {
      // A file that outgrows the limit fails its writes, as on a full disk.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {static_cast<rlim_t>(limits.fileSizeLimit), static_cast<rlim_t>(limits.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(program.c_str(), argv.data());
    // Reached only when execv() fails; _exit() leaves the stdio buffers copied from the parent
    // unflushed.
    _exit(127);
  }
  int status = 0;
  // A signal to the test process can interrupt the wait, which then starts again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  close(output);
  close(errors);
  run.output = FileContents(outputName);
  run.errors = FileContents(errorName);
  unlink(outputName);
  unlink(errorName);
  return run;
}
