/*
 * Defines the show's process-wide values, zero or false until they are set.
 */
#include "show/show_values.h"

bool FullscreenOption;
bool SoundOption;
bool LoopOption;
bool OverlayOption;
double ColourPeriod;
uint32_t TimelineStart;
int32_t ElapsedMs;
