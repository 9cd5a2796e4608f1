#include "render/polygon_figure.h"

#include "common/line_rasteriser.h"
#include "common/numbers.h"
#include "common/portable_trig.h"
#include "render/star_points.h"
#include "show/show_values.h"

struct FigurePoint {
  int32_t x;
  int32_t y;
};

// Offset of point k of a star from its centre: at angle k * step + base, truncated toward zero.
static FigurePoint Offset(int32_t k, double base, double step, int32_t radius) {
  double sine, cosine;
  PortableSinCos(static_cast<double>(k) * step + base, &sine, &cosine);
  return {TruncateToInt(static_cast<double>(radius) * cosine), TruncateToInt(static_cast<double>(radius) * sine)};
}

// The base angle and the angle between neighbouring points of a star of last + 1 points.
static double BaseAngle(double angleDivisor) { return static_cast<double>(ElapsedMs) / angleDivisor; }
static double StepAngle(int32_t last) { return (kPi + kPi) / (static_cast<double>(last) + 1.0); }

int32_t StarLastPoint(int32_t multiplier, int32_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(multiplier) * count));
}

void FillStarOffsets(StarOffsets* offsets, int32_t last, int32_t radius, double angleDivisor) {
  const double base = BaseAngle(angleDivisor);
  const double step = StepAngle(last);
  const int32_t used = StarUsedPoints(last);
  for (int32_t k = 0; k < used; ++k) {
    const FigurePoint offset = Offset(k, base, step, radius);
    offsets->dx[k] = offset.x;
    offsets->dy[k] = offset.y;
  }
}

// One chord of a star, between points from and to given by pointOf.
template <typename PointOf>
static void DrawChord(const PointOf& pointOf, int32_t from, int32_t to, uint32_t colour, Pixel* target) {
  const auto [x0, y0] = pointOf(from);
  const auto [x1, y1] = pointOf(to);
  DrawLine(x0, y0, x1, y1, colour, target);
}

// A star and its sub-figures from offsets computed ahead: own for this level, other for the next.
static void DrawCachedStar(int32_t depth, int32_t last, const StarOffsets& own, const StarOffsets& other,
                           Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour) {
  const auto pointOf = [&](int32_t k) { return FigurePoint{centreX + own.dx[k], centreY + own.dy[k]}; };
  const auto subFigure = [&](int32_t k) {
    const FigurePoint centre = pointOf(k);
    DrawCachedStar(depth - 1, last, other, own, target, centre.x, centre.y, colour);
  };
  ForEachStarChord(depth, last, [&](int32_t from, int32_t to) { DrawChord(pointOf, from, to, colour, target); },
                   subFigure);
}

void DrawFigure(int32_t depth, int32_t multiplier, int32_t radius, int32_t count, double angleDivisor,
                Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour) {
  const int32_t last = StarLastPoint(multiplier, count);
  if (last <= 0) return;

  if (last <= kMaxCachedLast) {
    StarOffsets levels[2];
    FillStarOffsets(&levels[0], last, radius, angleDivisor);
    if (depth != 0) FillStarOffsets(&levels[1], last, radius, -angleDivisor);
    DrawCachedStar(depth, last, levels[0], levels[1], target, centreX, centreY, colour);
    return;
  }

  // Stars too large for the offset table compute each point where it is used.
  const double base = BaseAngle(angleDivisor);
  const double step = StepAngle(last);
  const auto pointOf = [&](int32_t k) {
    const FigurePoint offset = Offset(k, base, step, radius);
    return FigurePoint{centreX + offset.x, centreY + offset.y};
  };
  const auto subFigure = [&](int32_t k) {
    const FigurePoint centre = pointOf(k);
    DrawFigure(depth - 1, multiplier, radius, count, -angleDivisor, target, centre.x, centre.y, colour);
  };
  ForEachStarChord(depth, last, [&](int32_t from, int32_t to) { DrawChord(pointOf, from, to, colour, target); },
                   subFigure);
}
