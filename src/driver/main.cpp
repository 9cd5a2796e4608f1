// kira: the live show on the desktop.

#include <cstdio>
#include <string>

#include "common/version.h"
#include "driver/command_line.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "platform/sdl/cpu_scaler.h"
#include "platform/sdl/present_pacing.h"
#include "render/gentle_flashes.h"

// Where an installed show keeps its demo track; a Windows show has only the folder it runs in.
#ifdef KIRA_SHARE_DIR
static const char* const kInstalledMusic = KIRA_SHARE_DIR "/qx-kirara.ogg";
#else
static const char* const kInstalledMusic = "";
#endif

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

  SetPresentPacing(!arguments.unpaced);
  SetIntegerScale(arguments.integerScale);
  GentleOption = arguments.gentle;
  const std::string music = ChooseMusic(arguments.music, kInstalledMusic);
  MusicPath = music.c_str();
  return RunShow(nullptr, false);
}
