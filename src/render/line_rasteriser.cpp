#include "render/line_rasteriser.h"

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

  Pixel* pixel = target + static_cast<ptrdiff_t>(y0) * kFrameWidth + x0;
  *pixel = colour;

  if (ax > ay) {
    int32_t e = ay - absDx;
    for (int32_t left = absDx; left != 0; --left) {
      if (e >= 0) {
        pixel += rowStep;
        e -= ax;
      }
      pixel += columnStep;
      e += ay;
      *pixel = colour;
    }
  } else {
    int32_t e = ax - absDy;
    for (int32_t left = absDy; left != 0; --left) {
      if (e >= 0) {
        pixel += columnStep;
        e -= ay;
      }
      pixel += rowStep;
      e += ax;
      *pixel = colour;
    }
  }
}
