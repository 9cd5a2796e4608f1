#include "render/frame_composer.h"

int32_t PolygonMultiplier = 2;

void ComposeFrame(Pixel*) {}
