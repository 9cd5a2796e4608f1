#pragma once
// The values every floor of the show reads: the timeline clock, the option flags and the
// colour period. The driver sets them (start-up, the options dialog, the frame loop and
// its keys); the sequencer and the renderer only read them.

#include <cstdint>

// ---- Process-wide values of the show ---------------------------------------------
extern bool FullscreenOption;   // "fullscreen": full screen instead of a window; on at start
extern bool SoundOption;        // "sound": audible output; on at start
extern bool LoopOption;         // "loop": restart the timeline at its end; off at start
extern bool OverlayOption;      // "kanji": text overlay; off at start, key K toggles it
extern double ColourPeriod;     // Divisor of the colour oscillation and the figures' rotation
extern uint32_t TimelineStart;  // Clock reading when the timeline (re)started
extern int32_t ElapsedMs;       // Milliseconds since TimelineStart, set once per frame
// ---------------------------------------------------------------------------------

constexpr int32_t ShowLengthMs = 250000;  // The show ends after the first frame past this
