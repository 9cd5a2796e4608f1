#include "render/polygon_figure.h"

#include <cmath>

#include "common/numbers.h"
#include "driver/show_state.h"
#include "render/line_rasteriser.h"

// Points of a star whose offsets are computed ahead; the show's stars have at most 17.
constexpr int32_t kCachedPoints = 64;

// Offsets of every point of a star from its centre.
struct StarOffsets {
  int32_t dx[kCachedPoints];
  int32_t dy[kCachedPoints];
};

// Offset of point k of a star from its centre: at angle k * step + base, truncated toward zero.
static int32_t OffsetX(int32_t k, double base, double step, int32_t radius) {
  return TruncateToInt(static_cast<double>(radius) * std::cos(static_cast<double>(k) * step + base));
}
static int32_t OffsetY(int32_t k, double base, double step, int32_t radius) {
  return TruncateToInt(static_cast<double>(radius) * std::sin(static_cast<double>(k) * step + base));
}

// The base angle and the angle between neighbouring points of a star of last + 1 points.
static double BaseAngle(double angleDivisor) { return static_cast<double>(ElapsedMs) / angleDivisor; }
static double StepAngle(int32_t last) { return (kPi + kPi) / (static_cast<double>(last) + 1.0); }

// The chords of one star, and its sub-figures, in the order the show draws them: the closing
// chords first, then point k -> k + 2 pass by pass, each pass followed by its sub-figures.
// PointOf(k) gives point k; SubFigure(k) draws the sub-figure centred on it.
template <typename PointOf, typename SubFigure>
static void DrawStarChords(int32_t depth, int32_t last, uint32_t colour, Pixel* target, const PointOf& pointOf,
                           const SubFigure& subFigure) {
  const auto chord = [&](int32_t from, int32_t to) {
    const auto [x0, y0] = pointOf(from);
    const auto [x1, y1] = pointOf(to);
    DrawLine(x0, y0, x1, y1, colour, target);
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

struct FigurePoint {
  int32_t x;
  int32_t y;
};

// A star and its sub-figures from offsets computed ahead. The offsets do not depend on the
// centre, and every level turns by ElapsedMs over the same divisor with alternating sign, so
// all stars of one level share them: own for this level, other for the next.
static void DrawCachedStar(int32_t depth, int32_t last, const StarOffsets& own, const StarOffsets& other,
                           Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour) {
  const auto pointOf = [&](int32_t k) { return FigurePoint{centreX + own.dx[k], centreY + own.dy[k]}; };
  const auto subFigure = [&](int32_t k) {
    const FigurePoint centre = pointOf(k);
    DrawCachedStar(depth - 1, last, other, own, target, centre.x, centre.y, colour);
  };
  DrawStarChords(depth, last, colour, target, pointOf, subFigure);
}

static void FillOffsets(StarOffsets* offsets, int32_t last, int32_t radius, double angleDivisor) {
  const double base = BaseAngle(angleDivisor);
  const double step = StepAngle(last);
  // An odd last also uses point last + 1, one turn past point 0 but computed on its own.
  const int32_t used = (last & 1) != 0 ? last + 2 : last + 1;
  for (int32_t k = 0; k < used; ++k) {
    offsets->dx[k] = OffsetX(k, base, step, radius);
    offsets->dy[k] = OffsetY(k, base, step, radius);
  }
}

void DrawFigure(int32_t depth, int32_t multiplier, int32_t radius, int32_t count, double angleDivisor,
                Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour) {
  // The product wraps like 32-bit arithmetic instead of overflowing.
  const int32_t last = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(multiplier) * count));
  if (last <= 0) return;

  if (last <= kCachedPoints - 2) {
    StarOffsets levels[2];
    FillOffsets(&levels[0], last, radius, angleDivisor);
    if (depth != 0) FillOffsets(&levels[1], last, radius, -angleDivisor);
    DrawCachedStar(depth, last, levels[0], levels[1], target, centreX, centreY, colour);
    return;
  }

  // Stars too large for the offset table compute each point where it is used.
  const double base = BaseAngle(angleDivisor);
  const double step = StepAngle(last);
  const auto pointOf = [&](int32_t k) {
    return FigurePoint{centreX + OffsetX(k, base, step, radius), centreY + OffsetY(k, base, step, radius)};
  };
  const auto subFigure = [&](int32_t k) {
    const FigurePoint centre = pointOf(k);
    DrawFigure(depth - 1, multiplier, radius, count, -angleDivisor, target, centre.x, centre.y, colour);
  };
  DrawStarChords(depth, last, colour, target, pointOf, subFigure);
}
