#include "common/line_rasteriser.h"

#include <cstddef>
#include <cstdlib>

// A Bresenham walk with doubled deltas. The current pixel is carried as one pointer, so a
// row step is a pointer step of a whole row and the loop does no multiplication. An error
// term of exactly 0 takes the minor step, which makes the pixel at an exact half depend on
// the direction of the segment.
void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, Pixel* target) {
  const int32_t dx = x1 - x0;
  const int32_t dy = y1 - y0;
  const int32_t columnStep = dx < 0 ? -1 : 1;
  const int32_t rowStep = dy < 0 ? -kFrameWidth : kFrameWidth;
  const int32_t absDx = std::abs(dx);
  const int32_t absDy = std::abs(dy);
  const int32_t ax = absDx + absDx;
  const int32_t ay = absDy + absDy;

  // The x axis is the major one only when strictly longer; the exact diagonal walks in y.
  const bool xMajor = ax > ay;
  const int32_t majorStep = xMajor ? columnStep : rowStep;
  const int32_t minorStep = xMajor ? rowStep : columnStep;
  const int32_t majorDelta = xMajor ? ax : ay;  // Doubled delta of the major axis
  const int32_t minorDelta = xMajor ? ay : ax;  // Doubled delta of the minor axis
  const int32_t steps = xMajor ? absDx : absDy;

  Pixel* pixel = target + static_cast<ptrdiff_t>(y0) * kFrameWidth + x0;
  *pixel = colour;
  int32_t e = minorDelta - steps;
  for (int32_t left = steps; left != 0; --left) {
    // All ones while e >= 0, when the minor step is taken; the step is chosen by masks, not a
    // branch, since its pattern along a chord is too irregular to predict.
    const int32_t takeMinor = ~(e >> 31);
    pixel += majorStep + (minorStep & takeMinor);
    e += minorDelta - (majorDelta & takeMinor);
    *pixel = colour;
  }
}
