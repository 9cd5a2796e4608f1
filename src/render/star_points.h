#pragma once
// The geometry the figure's stars share: the offsets of a star's points from its centre and
// the order of its chords and sub-figures. DrawFigure draws from it, and so does the composer's
// drawing of the odd rows (odd_row_figures.h), which must reach exactly the same pixels.

#include <cstdint>

// Points of a star whose offsets are computed ahead; the show's stars have at most 17.
constexpr int32_t kCachedPoints = 64;
// The largest last point index whose star fits a StarOffsets table (an odd one also uses last + 1).
constexpr int32_t kMaxCachedLast = kCachedPoints - 2;

// Offsets of every point of a star from its centre.
struct StarOffsets {
  int32_t dx[kCachedPoints];
  int32_t dy[kCachedPoints];
};

// The last point index of a star of multiplier * count + 1 points; the product wraps like
// 32-bit arithmetic instead of overflowing. A star whose last is 0 or less draws nothing.
int32_t StarLastPoint(int32_t multiplier, int32_t count);

// How many points of a star with this last index are used: an odd last also uses point last + 1,
// one turn past point 0 but computed on its own.
constexpr int32_t StarUsedPoints(int32_t last) { return (last & 1) != 0 ? last + 2 : last + 1; }

// Fills the offsets of the used points of a star of last + 1 points at radius, turned by
// ElapsedMs / angleDivisor; last must lie in 1 .. kMaxCachedLast. Every level of a figure
// turns by ElapsedMs over the same divisor with alternating sign, so all stars of one level
// share one such table.
void FillStarOffsets(StarOffsets* offsets, int32_t last, int32_t radius, double angleDivisor);

// The chords of one star, and its sub-figures, in the order the show draws them: the closing
// chords first, then point k -> k + 2 pass by pass, each pass followed by its sub-figures.
// chord(from, to) joins two points by index; subFigure(k) draws the sub-figure centred on point k,
// and is called only when depth is not 0.
template <typename Chord, typename SubFigure>
void ForEachStarChord(int32_t depth, int32_t last, const Chord& chord, const SubFigure& subFigure) {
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
