// Stands in for ffmpeg in the program tests: records which descriptors it was given and
// where they lead, then the signals it started with blocked (the SigBlk line of its
// status), into the file KIRA_FAKE_ENCODER_LOG names, says something on standard error as
// ffmpeg would, reads every frame and writes its output ("file:PATH", last argument): the
// smallest whole video of its container. With KIRA_FAKE_ENCODER_FAIL set it reads nothing
// and exits at once with status 1, as an ffmpeg that cannot write its output does.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/capture/fake_video.h"

int main(int argc, char** argv) {
  std::string log;
  if (DIR* descriptors = opendir("/proc/self/fd")) {
    const int own = dirfd(descriptors);
    while (const dirent* entry = readdir(descriptors)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
      char target[256] = {};
      const ssize_t length = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
      log += name + " " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0) + "\n";
    }
    closedir(descriptors);
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) log += line + "\n";
  }
  if (const char* path = std::getenv("KIRA_FAKE_ENCODER_LOG")) {
    if (FILE* file = std::fopen(path, "w")) {
      std::fputs(log.c_str(), file);
      std::fclose(file);
    }
  }
  std::fputs("fake encoder: a line of its log\n", stderr);
  if (std::getenv("KIRA_FAKE_ENCODER_FAIL") != nullptr) return 1;
  char buffer[65536];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  // KIRA_FAKE_ENCODER_FINISHING=PATH: made once the frames have ended, then a long finish.
  if (const char* finishing = std::getenv("KIRA_FAKE_ENCODER_FINISHING")) {
    if (FILE* file = std::fopen(finishing, "w")) std::fclose(file);
    sleep(3);
  }
  const std::string output = argv[argc - 1];
  if (output.rfind("file:", 0) == 0) {
    const std::string path = output.substr(5);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 1;
    std::fwrite(FakeVideoFor(path).data(), 1, FakeVideoFor(path).size(), file);
    std::fclose(file);
  }
  return 0;
}
