#pragma once
// kira's command line, parsed into plain data, and the choice of the music it plays.

#include <string>

#include "driver/startup.h"

constexpr int kMinStepsPerSecond = 10;      // Fewest that --rate takes
constexpr int kMaxStepsPerSecond = 240;     // Most that --rate takes
constexpr int kMaxAudioDelayMs = 1000;      // --audio-delay takes -1000 to 1000 milliseconds

// What kira was asked to do.
struct ShowArguments {
  bool help = false;     // -h, --help: print the usage and do nothing else
  bool version = false;  // --version: print the version and do nothing else
  bool unpaced = false;  // --unpaced: present every frame at once instead of on the display's refresh
  bool integerScale = false;  // --integer-scale: a full screen scales by a whole multiple only
  bool gentle = false;   // --gentle: keep the show within the flash thresholds
  int rate = 0;          // --rate N: the show's steps per second; 0: the display kit's own, 60
  int audioDelayMs = 0;  // --audio-delay MS: how much later than the system knows the sound is heard
  bool listInputs = false;  // --list-inputs: print the sound inputs --listen can take and do nothing else
  bool listen = false;   // --listen[=DEVICE]: the show follows what the computer plays, not a file
  std::string listenDevice;  // DEVICE of --listen=DEVICE; empty: the default output's mix
  bool autoLevel = true;  // Off with --no-auto-level: listened sound is analysed as it comes
  std::string trace;     // --trace FILE: the per-frame CSV the show writes; empty: none
  bool overwrite = false;  // -y, --overwrite: an existing trace FILE is replaced
  PresetChoices choices;  // --fullscreen, --windowed, --loop, --no-sound, --overlay, --no-dialog
  std::string music;     // MUSIC: the music file to play; empty: the show's own choice
  std::string error;     // A one-line usage error; empty when the command line is sound
};

// Parses the command line (argv[0] is the program); never throws and never reads a file.
ShowArguments ParseShowArguments(int argc, const char* const* argv);
// The music to play: given when not empty, else "qx-kirara.ogg" in the current folder
// when it exists, else installed when that exists, else "qx-kirara.ogg" all the same.
std::string ChooseMusic(const std::string& given, const std::string& installed);
// The usage text that --help prints.
const char* ShowUsage();
// The one line that says how kira is called, for usage errors.
const char* ShowUsageLine();
