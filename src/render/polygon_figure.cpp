#include "render/polygon_figure.h"

void DrawFigure(int32_t, int32_t, int32_t, int32_t, double, Pixel*, int32_t, int32_t, uint32_t) {}
