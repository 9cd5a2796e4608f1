#include "resources/program_icon.h"

#include <cmath>
#include <vector>

#include "common/frame.h"
#include "common/numbers.h"
#include "render/line_rasteriser.h"

constexpr uint32_t kIconInk = 0xFFD06363;  // Opaque pale red, the colour the figure swings to
constexpr int kIconPoints = 7;             // Points of the star, each joined to the one two on
constexpr double kIconRadius = 28.0;       // Radius of the star in pixels

void PaintProgramIcon(uint32_t* pixels) {
  // The rasteriser draws into rows a frame's width apart; the icon is the top-left corner.
  std::vector<Pixel> canvas(static_cast<size_t>(kFrameWidth) * kProgramIconSize, 0);
  const double centre = kProgramIconSize / 2.0;
  int32_t x[kIconPoints], y[kIconPoints];
  for (int k = 0; k < kIconPoints; ++k) {
    // Point 0 at the top, so the star stands upright.
    const double angle = k * (kPi + kPi) / kIconPoints - kPi / 2;
    x[k] = TruncateToInt(centre + kIconRadius * std::cos(angle));
    y[k] = TruncateToInt(centre + kIconRadius * std::sin(angle));
  }
  // Each chord also a pixel to the right and a pixel down, so the star reads at small sizes.
  constexpr int kStrokes[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < kIconPoints; ++k) {
    const int to = (k + 2) % kIconPoints;
    for (const auto& stroke : kStrokes) {
      DrawLine(x[k] + stroke[0], y[k] + stroke[1], x[to] + stroke[0], y[to] + stroke[1], kIconInk, canvas.data());
    }
  }
  for (int row = 0; row < kProgramIconSize; ++row) {
    for (int column = 0; column < kProgramIconSize; ++column) {
      pixels[row * kProgramIconSize + column] = canvas[static_cast<size_t>(row) * kFrameWidth + column];
    }
  }
}
