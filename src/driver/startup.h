#pragma once
// The entry routine of the show: start-up, the frame loop and every way out.

#include <optional>

#include "platform/window_ui.h"

constexpr int kExitNormal = 0;     // The show ran and ended, by any of the frame loop's exits
constexpr int kExitCancelled = 1;  // Cancel in the options dialog
constexpr int kExitUsage = 2;      // A bad command line; nothing was started
constexpr int kExitFailed = 3;     // Nothing could be shown: a display-kit failure or a wrong audio library version

// The dialog's choices as the program that starts the show was given them: each one set
// replaces the show's initial tick, and skipDialog starts the show at once, as after OK.
struct PresetChoices {
  std::optional<bool> fullscreen;  // "fullscreen"
  std::optional<bool> sound;       // "sound"
  std::optional<bool> loop;        // "loop"
  std::optional<bool> overlay;     // "kanji", the text overlay
  bool skipDialog = false;         // No dialog: the show starts with the choices as they stand
};
extern PresetChoices ShowPresets;  // kira sets it from its command line; empty for the capture

// Tells whoever started the show that its music cannot be played (the path and the audio
// library's error code), before the show starts in silence; kira sets it, the capture
// checks its music itself and leaves it empty.
extern void (*MusicFailureReport)(const char* path, int code);

// Runs the whole show and returns the process exit code; diagnostics writes "out.txt".
int RunShow(InstanceHandle instance, bool diagnostics);

struct ShowArguments;
// Runs the show as a command line chose it (pacing and its rate, scaling, the sound's
// delay, gentle mode, the dialog's presets), playing the music at musicPath, which must outlive it; for kira's mains.
int RunShowAsChosen(const ShowArguments& arguments, const char* musicPath);
