/*
 * Builds an output under a hidden temporary name in the destination's folder, then renames it into
 * place, so the final path never shows a half-written file. PrepareFile creates the temporary
 * file, and either CommitFile or DiscardFile ends its life. A non-empty tempPath marks a file
 * still pending, and each of the three clears it once nothing is left to rename.
 */
#include "platform/capture/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For /a.mp4 the cut below would give an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char folder[4096];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  return std::string(folder) + "/" + path;
}

std::string TemporaryPathFor(const std::string& finalPath) {
  const size_t slash = finalPath.find_last_of('/');
  // Keeping the slash, out/a.mp4 becomes out/.a.partial-7.mp4 for process 7.
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot starts no extension: .mp4 is all stem.
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  // The process id keeps two captures into one folder apart.
  return folder + "." + stem + ".partial-" + std::to_string(getpid()) + extension;
}

bool PrepareFile(const std::string& finalPath, PendingFile& file, std::string& error) {
  file.finalPath = finalPath;
  file.tempPath.clear();
  struct stat status;
  // Caught here, since the rename would fail only at the commit.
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
  return true;
}

bool CommitFile(PendingFile& file, std::string& error) {
  // Nothing pending counts as success, even after DiscardFile.
  if (file.tempPath.empty()) return true;
  if (std::rename(file.tempPath.c_str(), file.finalPath.c_str()) != 0) {
    // Built before DiscardFile, whose unlink may overwrite errno.
    error = "cannot write " + file.finalPath + ": " + std::strerror(errno);
    DiscardFile(file);
    return false;
  }
  file.tempPath.clear();
  return true;
}

void DiscardFile(PendingFile& file) {
  if (!file.tempPath.empty()) unlink(file.tempPath.c_str());
  file.tempPath.clear();
}
