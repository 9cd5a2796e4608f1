// kira: the live show on the desktop.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/installed_files.h"
#include "common/version.h"
#include "driver/command_line.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "platform/audio_library.h"

// Says, before the silent show starts, which music cannot be played and why.
static void ReportUnplayableMusic(const char* path, int code) {
  std::error_code error;
  const char* reason = !std::filesystem::exists(path, error) ? "it does not exist"
                       : code == kAudioErrorFileFormat      ? "it is not music kira can read, or it is damaged"
                                                            : "it cannot be read";
  std::fprintf(stderr, "kira: cannot play the music %s: %s; the show runs in silence\n", path, reason);
}

int main(int argc, char** argv) {
  const ShowArguments arguments = ParseShowArguments(argc, argv);
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "kira: %s (%s; see kira --help)\n", arguments.error.c_str(), ShowUsageLine());
    return kExitUsage;
  }
  if (arguments.help) {
    std::fputs(ShowUsage(), stdout);
    return kExitNormal;
  }
  if (arguments.version) {
    std::printf("kira %s\n", kKiraVersion);
    return kExitNormal;
  }

  const std::string music = ChooseMusic(arguments.music, InstalledShareFile(kMusicFile));
  MusicFailureReport = ReportUnplayableMusic;
  return RunShowAsChosen(arguments, music.c_str());
}
