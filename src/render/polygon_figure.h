#pragma once
// The rotating, self-similar star figure.

#include <cstdint>

#include "common/frame.h"

// Draws a star of multiplier * count + 1 points at radius around (centreX, centreY), turned
// by ElapsedMs / angleDivisor, with depth levels of counter-turning stars on its points.
void DrawFigure(int32_t depth, int32_t multiplier, int32_t radius, int32_t count, double angleDivisor,
                Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour);
