// Writes the Windows programs' resources from the template data and the icon painter:
//   make_windows_resources FOLDER   writes FOLDER/options_dialog.rc and FOLDER/kira.ico
// resources/windows/ holds its output; run it again after changing either.

#include <cstdio>
#include <string>

#include "resources/dialog_ids.h"
#include "resources/windows_resources.h"

static bool WriteFile(const std::string& path, const void* bytes, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_windows_resources FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string script = DialogResourceScript(*FindDialogTemplate(kOptionsDialogTemplate));
  const std::vector<uint8_t> icon = ProgramIconFile();
  if (!WriteFile(folder + "/options_dialog.rc", script.data(), script.size()) ||
      !WriteFile(folder + "/kira.ico", icon.data(), icon.size())) {
    std::fprintf(stderr, "make_windows_resources: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
