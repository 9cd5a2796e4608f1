#include "common/installed_files.h"

#include <filesystem>
#include <system_error>

std::string InstalledShareFile(const char* name) {
#ifdef __linux__
  // The kernel names the program's file, links resolved, however it was started.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / kInstalledShareFolder / name).lexically_normal().string();
#else
  (void)name;
  return {};
#endif
}
