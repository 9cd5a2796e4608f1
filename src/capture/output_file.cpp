#include "capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstring>

constexpr int kPendingSlots = 8;  // Temporary files that can be open at once: trace, video, one frame

// The temporary files in progress, for RemovePendingFiles; a slot is used while its flag is set.
static char PendingPaths[kPendingSlots][PATH_MAX];
static volatile sig_atomic_t PendingUsed[kPendingSlots];

static void Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) continue;
    std::memcpy(PendingPaths[slot], path.c_str(), path.size() + 1);
    PendingUsed[slot] = 1;
    return;
  }
}

static void Unregister(const std::string& path) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot] && path == PendingPaths[slot]) PendingUsed[slot] = 0;
  }
}

void RemovePendingFiles() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (PendingUsed[slot]) unlink(PendingPaths[slot]);
    PendingUsed[slot] = 0;
  }
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char folder[4096];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  return std::string(folder) + "/" + path;
}

std::string TemporaryPathFor(const std::string& finalPath) {
  const size_t slash = finalPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  // The process id keeps two captures into one folder apart.
  return folder + "." + stem + ".partial-" + std::to_string(getpid()) + extension;
}

bool PrepareFile(const std::string& finalPath, PendingFile& file, std::string& error) {
  file.finalPath = finalPath;
  file.tempPath.clear();
  struct stat status;
  if (stat(finalPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    error = "cannot write " + finalPath + ": it is a folder";
    return false;
  }
  file.tempPath = TemporaryPathFor(finalPath);
  const int descriptor = open(file.tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    error = "cannot write " + finalPath + ": " + std::strerror(errno);
    file.tempPath.clear();
    return false;
  }
  close(descriptor);
  Register(file.tempPath);
  return true;
}

bool CommitFile(PendingFile& file, std::string& error) {
  if (file.tempPath.empty()) return true;
  if (std::rename(file.tempPath.c_str(), file.finalPath.c_str()) != 0) {
    error = "cannot write " + file.finalPath + ": " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  Unregister(file.tempPath);
  file.tempPath.clear();
  return true;
}

void DiscardFile(PendingFile& file) {
  if (!file.tempPath.empty()) {
    unlink(file.tempPath.c_str());
    Unregister(file.tempPath);
  }
  file.tempPath.clear();
}
