#pragma once
// The running show: one frame per iteration, until a key or the end of the timeline.

#include <optional>

#include "platform/audio_library.h"
#include "platform/display_kit.h"

enum class FrameLoopExit {
  TopOfFrame,  // A key press was waiting when a frame began
  Escape,      // Escape was read in a key drain
  End,         // The timeline passed its end with looping off
};

constexpr int kOverlayKey = 'K';  // Toggles the text overlay
constexpr int kFasterKey = 'R';   // Colour swing and rotation faster: ColourPeriod - 1.0
constexpr int kSlowerKey = 'T';   // Colour swing and rotation slower: ColourPeriod + 1.0

// Runs frames until one of the three exits; on the Escape exit escapeKey holds the key that carried it.
FrameLoopExit RunFrameLoop(StreamHandle stream, DisplayConsole& console, FrameSurface& surface,
                           std::optional<KeyPress>& escapeKey);
// Acts on one key code; returns true for Escape.
bool HandleKey(int code);
