#pragma once
// The driver's process-wide values: the options, the diagnostic log, the colour
// period, the music stream and the timeline clock. The sequencer and the renderer read
// them here; the routines that set them live in initial_values.h and the frame loop.

#include <cstdint>
#include <cstdio>

#include "platform/audio_library.h"

// ---- Process-wide values of the driver -------------------------------------------
extern bool FullscreenOption;     // "fullscreen": full screen instead of a window; on at start
extern bool SoundOption;          // "sound": audible output; on at start
extern bool LoopOption;           // "loop": restart the timeline at its end; off at start
extern bool OverlayOption;        // "kanji": text overlay; off at start, key K toggles it
extern bool DiagnosticSwitch;     // Writes failures to "out.txt"; off in the shipped program
extern FILE* DiagnosticLog;       // The open "out.txt", or null
extern double ColourPeriod;       // Divisor of the colour oscillation and the figures' rotation
extern StreamHandle MusicStream;  // The music; 0 when it could not be opened
extern uint32_t TimelineStart;    // Clock reading when the timeline (re)started
extern int32_t ElapsedMs;         // Milliseconds since TimelineStart, set once per frame
extern const char* ParametersPath;  // Where start-up reads the parameters: kParametersFile unless a host program says
extern const char* MusicPath;       // What start-up opens as the music: kMusicFile unless a host program says
// ---------------------------------------------------------------------------------

constexpr int32_t ShowLengthMs = 250000;           // The show ends after the first frame past this
constexpr const char* kParametersFile = "kirara.txt";  // Two signed bytes: colour period and pulse gain
constexpr const char* kMusicFile = "qx-kirara.ogg";    // The music, played in a loop
constexpr const char* kDiagnosticLogFile = "out.txt";  // Created only with DiagnosticSwitch on
constexpr int kDefaultParameter = 200;             // Both parameters without a parameters file
