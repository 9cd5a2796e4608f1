#pragma once
// Desktop display kit details that tests reach: how SDL keys become the show's key codes,
// and when a full screen is scaled by the show instead of SDL's renderer.

#include <cstdint>

// The show's code of an SDL key: 27 Escape, upper-case ASCII for letters (by the key's
// position where the layout gives no Latin character), ASCII for the other printable
// keys, 256 + the scancode for the other keys.
int KeyCodeOf(int32_t sdlKey, int32_t sdlScancode);
// True when a renderer that takes drawNs nanoseconds for one scaled frame is too slow to
// scale the full screen, so that the show's own scaler costs less.
bool ScaledDrawTooSlow(int64_t drawNs);
