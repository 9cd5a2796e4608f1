#pragma once
// The driver's own process-wide values: the diagnostic log, the music stream and where
// start-up finds its files. The values the whole show reads (the clock, the options,
// the colour period) are in show/show_values.h; the routines that set both live in
// initial_values.h and the frame loop.

#include <cstdio>

#include "platform/audio_library.h"

// ---- Process-wide values of the driver -------------------------------------------
extern bool DiagnosticSwitch;     // Writes failures to "out.txt"; off in the shipped program
extern FILE* DiagnosticLog;       // The open "out.txt", or null
extern StreamHandle MusicStream;  // The music; 0 when it could not be opened
extern const char* ParametersPath;  // Where start-up reads the parameters: kParametersFile unless a host program says
extern const char* MusicPath;       // What start-up opens as the music: kMusicFile unless a host program says
// ---------------------------------------------------------------------------------

constexpr const char* kParametersFile = "kirara.txt";  // Two signed bytes: colour period and pulse gain
constexpr const char* kMusicFile = "qx-kirara.ogg";    // The music, played in a loop
constexpr const char* kDiagnosticLogFile = "out.txt";  // Created only with DiagnosticSwitch on
constexpr int kDefaultParameter = 200;             // Both parameters without a parameters file
