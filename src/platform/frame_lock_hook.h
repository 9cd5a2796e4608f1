#pragma once
// A program's look at every frame of the live show, for kira --trace: the display kit calls
// the hook as the show locks the frame's surface, when the sequencer has stepped and the
// composer is about to draw. The kit reads nothing of the show; the program reads the
// show's values itself.

#include <cstdint>
#include <functional>

// Told the number of frames locked before this one since the program started.
using FrameLockHook = std::function<void(int64_t frame)>;

// Installs the hook (an empty one removes it); the display kit calls it on every platform.
void SetFrameLockHook(FrameLockHook hook);
