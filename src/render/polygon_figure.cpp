#include "render/polygon_figure.h"

#include <cmath>

#include "common/numbers.h"
#include "driver/show_state.h"
#include "render/line_rasteriser.h"

// Points of one star kept on the stack; the show's stars have at most 17 (+1 for an odd count).
constexpr int32_t kCachedPoints = 64;

struct FigurePoint {
  int32_t x;
  int32_t y;
};

// Point k of a star: at angle k * step + base on the circle, offsets truncated toward zero.
static FigurePoint StarPoint(int32_t k, double base, double step, int32_t radius, int32_t centreX,
                             int32_t centreY) {
  const double angle = static_cast<double>(k) * step + base;
  return {centreX + TruncateToInt(static_cast<double>(radius) * std::cos(angle)),
          centreY + TruncateToInt(static_cast<double>(radius) * std::sin(angle))};
}

void DrawFigure(int32_t depth, int32_t multiplier, int32_t radius, int32_t count, double angleDivisor,
                Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour) {
  // The product wraps like 32-bit arithmetic instead of overflowing.
  const int32_t last = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(multiplier) * count));
  if (last <= 0) return;

  const double base = static_cast<double>(ElapsedMs) / angleDivisor;
  const double step = (kPi + kPi) / (static_cast<double>(last) + 1.0);

  // Every point is the same function of its index wherever it is used, so computing each once
  // changes no pixel. An odd count also uses point last + 1, one turn past point 0.
  FigurePoint cache[kCachedPoints];
  const bool cached = last <= kCachedPoints - 2;
  if (cached) {
    const int32_t used = (last & 1) != 0 ? last + 2 : last + 1;
    for (int32_t k = 0; k < used; ++k) cache[k] = StarPoint(k, base, step, radius, centreX, centreY);
  }
  const auto point = [&](int32_t k) {
    return cached ? cache[k] : StarPoint(k, base, step, radius, centreX, centreY);
  };
  const auto chord = [&](int32_t from, int32_t to) {
    const FigurePoint p = point(from);
    const FigurePoint q = point(to);
    DrawLine(p.x, p.y, q.x, q.y, colour, target);
  };
  const auto subFigure = [&](int32_t k) {
    const FigurePoint p = point(k);
    DrawFigure(depth - 1, multiplier, radius, count, -angleDivisor, target, p.x, p.y, colour);
  };

  chord(0, 2);
  chord(0, last - 1);
  chord(1, last);
  if (depth != 0) {
    subFigure(0);
    subFigure(last - 1);
    subFigure(last);
  }
  for (int32_t i = 2; i < last; i += 2) {
    chord(i - 1, i + 1);
    chord(i, i + 2);
    if (depth != 0) {
      subFigure(i);
      subFigure(i - 1);
    }
  }
}
