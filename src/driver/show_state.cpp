#include "driver/show_state.h"

bool FullscreenOption;
bool SoundOption;
bool LoopOption;
bool OverlayOption;
bool DiagnosticSwitch;
FILE* DiagnosticLog;
double ColourPeriod;
StreamHandle MusicStream;
uint32_t TimelineStart;
int32_t ElapsedMs;
const char* ParametersPath = kParametersFile;
const char* MusicPath = kMusicFile;
