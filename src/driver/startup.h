#pragma once
// The entry routine of the show: start-up, the frame loop and every way out.

#include "platform/window_ui.h"

constexpr int kExitNormal = 0;     // The show ran and ended, by any of the frame loop's exits
constexpr int kExitCancelled = 1;  // Cancel in the options dialog
constexpr int kExitUsage = 2;      // A bad command line; nothing was started
constexpr int kExitFailed = 3;     // Nothing could be shown: a display-kit failure or a wrong audio library version

// Runs the whole show and returns the process exit code; diagnostics writes "out.txt".
int RunShow(InstanceHandle instance, bool diagnostics);
