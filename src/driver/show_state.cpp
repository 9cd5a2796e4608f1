/*
 * Defines the driver's shared values; those without an initialiser begin as zero.
 */
#include "driver/show_state.h"

bool DiagnosticSwitch;
FILE* DiagnosticLog;
StreamHandle MusicStream;
const char* ParametersPath = kParametersFile;
const char* MusicPath = kMusicFile;
