// kira: the live show on the desktop.

#include <cstdio>
#include <string>

#include "common/installed_files.h"
#include "common/version.h"
#include "driver/command_line.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "platform/sdl/cpu_scaler.h"
#include "platform/sdl/present_pacing.h"
#include "render/gentle_flashes.h"

int main(int argc, char** argv) {
  const ShowArguments arguments = ParseShowArguments(argc, argv);
  // An error wins over help and version: nothing is started and the exit code is 2.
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

  // Put in place before RunShow, which returns only when the show is over.
  SetPresentPacing(!arguments.unpaced);
  SetIntegerScale(arguments.integerScale);
  GentleOption = arguments.gentle;
  const std::string music = ChooseMusic(arguments.music, InstalledShareFile(kMusicFile));
  // Only the pointer is kept, so the string must outlive RunShow, which opens this path; as a
  // local of main it does.
  MusicPath = music.c_str();
  return RunShow(nullptr, false);
}
