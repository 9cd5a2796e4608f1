#include "render/odd_row_figures.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "render/line_bits.h"
#include "render/pass_loops.h"
#include "render/star_points.h"

namespace {

// Calls line(x0, y0, x1, y1) for the chords of one star around (centreX, centreY), as DrawFigure
// draws them.
template <typename Line>
void ForEachChordOfStar(int32_t last, const StarOffsets& offsets, int32_t centreX, int32_t centreY, const Line& line) {
  ForEachStarChord(
      0, last,
      [&](int32_t from, int32_t to) {
        line(centreX + offsets.dx[from], centreY + offsets.dy[from], centreX + offsets.dx[to],
             centreY + offsets.dy[to]);
      },
      [](int32_t) {});
}

// Sets the pixels of the odd rows that ForEachLineRow finds to a colour.
struct OddRowPixels {
  Pixel* frame;
  Pixel colour;

  void Dot(int32_t y, int32_t x) const { frame[static_cast<ptrdiff_t>(y) * kFrameWidth + x] = colour; }
  void Run(int32_t y, int32_t first, int32_t last) const {
    Pixel* row = frame + static_cast<ptrdiff_t>(y) * kFrameWidth;
    for (int32_t x = first; x <= last; ++x) row[x] = colour;
  }
};

}  // namespace

// What the stars of one level share: the offsets of their points, their stamp, and the stamp of
// such a star with its sub-figures one level down; a missing stamp is null.
struct OddRowFigures::Level {
  StarOffsets offsets;
  const Stamp* star;
  const Stamp* withSubFigures;
};

OddRowFigures::OddRowFigures(PassVectors vectors)
    : loops_(&PassLoopsOf(vectors)),
      frame_(nullptr),
      colour_(0),
      firstRow_(kFrameHeight),
      lastRow_(-1),
      firstColumn_(kFrameWidth),
      lastColumn_(-1) {
  std::memset(rows_, 0, sizeof rows_);
}

bool OddRowFigures::Fits(const FigureArgs& figure) {
  if (figure.depth < 0) return false;
  const int32_t last = StarLastPoint(figure.multiplier, figure.count);
  if (last <= 0) return true;
  if (last > kMaxCachedLast) return false;
  // No offset of a point exceeds the radius, so no pixel lies further than this from the centre.
  const int64_t reach = std::abs(static_cast<int64_t>(figure.radius)) * (static_cast<int64_t>(figure.depth) + 1);
  return figure.centreX - reach >= 1 && figure.centreX + reach <= kFrameWidth - 1 && figure.centreY - reach >= 0 &&
         figure.centreY + reach <= kFrameHeight - 1;
}

void OddRowFigures::Draw(Pixel* frame, uint32_t colour, std::span<const FigureArgs> figures) {
  frame_ = frame;
  colour_ = colour;
  for (const FigureArgs& figure : figures) Add(figure);
  Paint();
}

bool OddRowFigures::ClearStamp(Stamp* stamp, int32_t reach) {
  if (reach > kMaxStampRadius) {
    stamp->radius = -1;
    return false;
  }
  stamp->radius = reach;
  std::memset(stamp->rows, 0, sizeof stamp->rows[0] * (2 * reach + 1));
  return true;
}

void OddRowFigures::BuildStamp(Stamp* stamp, int32_t last, const StarOffsets& offsets) {
  int32_t reach = 0;
  for (int32_t k = 0; k < StarUsedPoints(last); ++k)
    reach = std::max({reach, std::abs(offsets.dx[k]), std::abs(offsets.dy[k])});
  if (!ClearStamp(stamp, reach)) return;
  const BitRows bits = StampBits(stamp);
  ForEachChordOfStar(last, offsets, reach, reach,
                     [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { PlotLine(bits, x0, y0, x1, y1); });
}

void OddRowFigures::BuildStampWithSubFigures(Stamp* stamp, int32_t last, const Level& own, const Level& other) const {
  const int32_t reach = own.star->radius + other.star->radius;
  if (!ClearStamp(stamp, reach)) return;
  const BitRows bits = StampBits(stamp);
  StampAt(*own.star, bits, reach, reach);
  ForEachStarChord(
      1, last, [](int32_t, int32_t) {},
      [&](int32_t k) { StampAt(*other.star, bits, reach + own.offsets.dx[k], reach + own.offsets.dy[k]); });
}

void OddRowFigures::Add(const FigureArgs& figure) {
  const auto [depth, multiplier, radius, count, angleDivisor, centreX, centreY] = figure;
  const int32_t last = StarLastPoint(multiplier, count);
  if (last <= 0) return;

  if (depth != 0) {
    // The stamps gather their pixels inside the figure's reach.
    const int32_t reach = static_cast<int32_t>(std::abs(static_cast<int64_t>(radius)) * (depth + 1));
    firstRow_ = std::min(firstRow_, centreY - reach);
    lastRow_ = std::max(lastRow_, centreY + reach);
    firstColumn_ = std::min(firstColumn_, centreX - reach);
    lastColumn_ = std::max(lastColumn_, centreX + reach);
  }

  // Every star of a level has the same shape, so a deep figure draws each level's shape once and
  // stamps it; deeper still, a star with its sub-figures is stamped as one. A lone star is drawn
  // chord by chord.
  Level levels[2] = {};
  FillStarOffsets(&levels[0].offsets, last, radius, angleDivisor);
  if (depth != 0) {
    FillStarOffsets(&levels[1].offsets, last, radius, -angleDivisor);
    for (int i = 0; i < 2; ++i) {
      BuildStamp(&stamps_[i], last, levels[i].offsets);
      if (stamps_[i].radius >= 0) levels[i].star = &stamps_[i];
    }
  }
  // The stars one level above the deepest, each stamped with its sub-figures.
  Level& aboveDeepest = levels[(depth - 1) & 1];
  const Level& deepest = levels[depth & 1];
  if (depth >= 2 && aboveDeepest.star != nullptr && deepest.star != nullptr) {
    BuildStampWithSubFigures(&stamps_[2], last, aboveDeepest, deepest);
    if (stamps_[2].radius >= 0) aboveDeepest.withSubFigures = &stamps_[2];
  }
  AddStar(depth, last, levels[0], levels[1], centreX, centreY);
}

void OddRowFigures::AddStar(int32_t depth, int32_t last, const Level& own, const Level& other, int32_t centreX,
                            int32_t centreY) {
  const BitRows coverage{&rows_[0][0], kRowStride, 1};
  if (depth == 1 && own.withSubFigures != nullptr) {
    StampAt(*own.withSubFigures, coverage, centreX, centreY);
    return;
  }
  if (own.star != nullptr) {
    StampAt(*own.star, coverage, centreX, centreY);
  } else {
    OddRowPixels pixels{frame_, colour_};
    ForEachChordOfStar(last, own.offsets, centreX, centreY, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      ForEachLineRow(x0, y0, x1, y1, true, pixels);
    });
  }
  if (depth == 0) return;
  ForEachStarChord(
      depth, last, [](int32_t, int32_t) {},
      [&](int32_t k) {
        AddStar(depth - 1, last, other, own, centreX + own.offsets.dx[k], centreY + own.offsets.dy[k]);
      });
}

void OddRowFigures::StampAt(const Stamp& stamp, const BitRows& bits, int32_t centreX, int32_t centreY) const {
  const int32_t left = centreX - stamp.radius;
  const int32_t top = centreY - stamp.radius;
  // Stamp row y lies on row top + y; of the odd rows, kept at (top + y) >> 1 = (top >> 1) + (y >> 1).
  const int first = KeepsRow(bits, top) ? 0 : 1;
  uint64_t* target = BitRow(bits, top) + (left >> 6);
  const int end = 2 * stamp.radius + 1;
  const int shift = left & (kWordBits - 1);
  loops_->stamp(&stamp.rows[0][0], first, end, target, bits.stride, bits.rowShift, shift);
}

void OddRowFigures::Paint() {
  if (firstRow_ > lastRow_) return;
  const int firstIndex = (firstRow_ | 1) >> 1;
  const int lastIndex = (lastRow_ - 1) >> 1;
  const int firstWord = firstColumn_ >> 6;
  const int lastWord = lastColumn_ >> 6;
  loops_->paint(rows_, firstIndex, lastIndex, firstWord, lastWord, frame_, colour_);
  firstRow_ = kFrameHeight;
  lastRow_ = -1;
  firstColumn_ = kFrameWidth;
  lastColumn_ = -1;
}
