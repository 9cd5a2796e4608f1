#include "render/line_rasteriser.h"

void DrawLine(int32_t, int32_t, int32_t, int32_t, uint32_t, Pixel*) {}
