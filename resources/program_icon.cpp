#include "resources/program_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/frame.h"
#include "common/line_rasteriser.h"
#include "common/numbers.h"
#include "common/portable_trig.h"

constexpr uint32_t kIconInk = 0xFFD06363;  // Opaque pale red, the colour the figure swings to
constexpr int kIconPoints = 7;             // Points of the star, each joined to the one two on
constexpr double kIconRadius = 28.0 / 64;  // Radius of the star as a part of the icon's side
constexpr int kIconPenScale = 32;          // Pixels of side per pixel of pen width, for sides above 64

void PaintProgramIcon(uint32_t* pixels) { PaintProgramIconAt(pixels, kProgramIconSize); }

void PaintProgramIconAt(uint32_t* pixels, int size) {
  static_assert(kMaxProgramIconSize <= kFrameWidth);
  if (size < kMinProgramIconSize || size > kMaxProgramIconSize) return;
  // The rasteriser draws into rows a frame's width apart; the icon is the top-left corner.
  std::vector<Pixel> canvas(static_cast<size_t>(kFrameWidth) * size, 0);
  const double centre = size / 2.0;
  const double radius = kIconRadius * size;
  int32_t x[kIconPoints], y[kIconPoints];
  for (int k = 0; k < kIconPoints; ++k) {
    // Point 0 at the top, so the star stands upright.
    const double angle = k * (kPi + kPi) / kIconPoints - kPi / 2;
    x[k] = TruncateToInt(centre + radius * PortableCos(angle));
    y[k] = TruncateToInt(centre + radius * PortableSin(angle));
  }
  // Each chord drawn again across a square pen, at least 2 pixels wide so the star reads
  // at small sizes, and as thick for its size at large ones. The star stays inside the
  // icon: its right and lower ends reach 15/16 of the side plus the pen.
  const int pen = std::max(2, size / kIconPenScale);
  for (int k = 0; k < kIconPoints; ++k) {
    const int to = (k + 2) % kIconPoints;
    for (int dy = 0; dy < pen; ++dy) {
      for (int dx = 0; dx < pen; ++dx) {
        DrawLine(x[k] + dx, y[k] + dy, x[to] + dx, y[to] + dy, kIconInk, canvas.data());
      }
    }
  }
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      pixels[row * size + column] = canvas[static_cast<size_t>(row) * kFrameWidth + column];
    }
  }
}
