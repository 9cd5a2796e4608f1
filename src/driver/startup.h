#pragma once
// The entry routine of the show: start-up, the frame loop and every way out.

#include "platform/window_ui.h"

constexpr int kExitNormal = 0;     // Every ending but Cancel
constexpr int kExitCancelled = 1;  // Cancel in the options dialog

// Runs the whole show and returns the process exit code; diagnostics writes "out.txt".
int RunShow(InstanceHandle instance, bool diagnostics);
