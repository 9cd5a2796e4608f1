/*
 * Computes each grey value from the pixel's distance to a fixed centre, row by row, with no shared
 * state.
 */
#include "tools/picture_painting.h"

#include <algorithm>
#include <cmath>

// Clamping comes before the rounding half, so 255 becomes 255.5 and truncates to 255.
static uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

std::vector<uint8_t> PaintEye() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kPaintWidth) * kPaintHeight, 255);
  for (int y = 0; y < kPaintHeight; ++y) {
    for (int x = 0; x < kPaintWidth; ++x) {
      const double dx = x - 512.0, dy = y - 384.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      double v = 255;
      if (r < 260) v = 120 + 40 * std::sin(std::atan2(dy, dx) * 60);
      // Must come after the wider test, which r < 90 also passes.
      if (r < 90) v = 0;
      pixels[static_cast<size_t>(y) * kPaintWidth + x] = ToByte(v);
    }
  }
  return pixels;
}

std::vector<uint8_t> PaintFlash(int k) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kPaintWidth) * kPaintHeight, 0);
  for (int y = 0; y < kPaintHeight; ++y) {
    for (int x = 0; x < kPaintWidth; ++x) {
      const double dx = (x - 512.0) / 120.0, dy = (y - 420.0) / 300.0;
      const double body = dx * dx + dy * dy;
      // Falls from 200 at the centre towards 50 at the rim, above the background's 20 to 39; k = 8
      // peaks at 240, unclamped.
      pixels[static_cast<size_t>(y) * kPaintWidth + x] = ToByte(body < 1 ? 200 - 150 * body + 5 * k : 20 + y / 40.0);
    }
  }
  return pixels;
}
