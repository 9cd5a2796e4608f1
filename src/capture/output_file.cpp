#include "capture/output_file.h"

// What does not depend on the system: identities and temporary names.

bool SameOutput(const OutputTarget& a, const OutputTarget& b) {
  if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
  return a.folderInode != 0 && a.folderDevice == b.folderDevice && a.folderInode == b.folderInode && a.name == b.name;
}

std::string TemporaryPathFor(const std::string& finalPath) {
  const size_t slash = finalPath.find_last_of(kPathSeparators);
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  // The process id keeps two captures into one folder apart.
  return folder + "." + stem + ".partial-" + std::to_string(CurrentProcessId()) + extension;
}
