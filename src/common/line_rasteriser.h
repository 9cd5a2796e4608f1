#pragma once
// The only drawing primitive of the figure: an integer line into a 1024-pixel-wide buffer.

#include <cstdint>

#include "common/frame.h"

// Sets every pixel of the segment (x0, y0) -> (x1, y1), both ends included, to colour;
// no clipping: both ends must lie inside the target. Cost: one store per major-axis step.
void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, Pixel* target);
