#pragma once
// The figures of a frame as the composer draws them: on the odd rows only. The background pass
// repaints every even row (columns 1..1023) after the figures, so the odd rows are all that is
// left of them; and the figures of a frame share one colour, so which chord reaches a pixel first
// does not matter. What the frame shows is exactly what DrawFigure would leave there, at a
// fraction of the work: a lone star is drawn chord by chord straight into the odd rows; a deeper
// figure is gathered as one bit a pixel and painted in one sweep, its stars of one level sharing
// one shape that is drawn once and stamped on every centre of the level, and a star with its
// sub-figures stamped whole the same way.

#include <cstdint>
#include <span>

#include "common/frame.h"
#include "render/line_bits.h"
#include "render/pass_targets.h"
#include "render/star_points.h"

struct PassLoops;

// One figure, as DrawFigure takes it.
struct FigureArgs {
  int32_t depth;
  int32_t multiplier;
  int32_t radius;
  int32_t count;
  double angleDivisor;
  int32_t centreX;
  int32_t centreY;
};

class OddRowFigures {
 public:
  // Figures drawn with the loops of vectors, which this processor must run.
  explicit OddRowFigures(PassVectors vectors = WidestPassVectors());

  // Whether a figure can be drawn here: a depth of 0 or more, stars that fit the offset table,
  // and every pixel within columns 1..1023 and rows 0..767, judged by the radius alone. A figure
  // that draws nothing always fits.
  static bool Fits(const FigureArgs& figure);

  // Sets to colour every pixel of the odd rows of frame that DrawFigure sets for the figures at
  // this ElapsedMs, each of which must fit; writes nothing else.
  void Draw(Pixel* frame, uint32_t colour, std::span<const FigureArgs> figures);

  static constexpr int kWordBits = 64;                       // Pixels of one word of bits
  static constexpr int kRowWords = kFrameWidth / kWordBits;  // Words of bits of one frame row
  static constexpr int kStampSpan = 4;                       // Words a stamp row is ored into
  static constexpr int kRowStride = kRowWords + kStampSpan;  // Words from one row of bits to the next
  static constexpr int kStampRowWords = 8;                   // Words of one row of a stamp

 private:
  static constexpr int kRows = kFrameHeight / 2;  // The odd rows 1, 3, .. 767
  // Largest reach of a stamp from its centre: three words of bits hold its rows.
  static constexpr int32_t kMaxStampRadius = 95;
  static constexpr int kStampSide = 2 * kMaxStampRadius + 1;  // Rows of the largest stamp

  // Every pixel of one shape around its centre, rows and columns -radius..radius: a star, or a
  // star with its sub-figures. Column c of a row is bit c % 64 of word 1 + c / 64; word 0 and
  // the words after the pixels stay 0, so that a row shifted across words meets no special case.
  struct Stamp {
    int32_t radius;  // Largest reach of a pixel from the centre; -1 when too large to stamp
    alignas(64) uint64_t rows[kStampSide][kStampRowWords];
  };

  struct Level;
  // The rows of a stamp as bits to plot into.
  static BitRows StampBits(Stamp* stamp) { return BitRows{&stamp->rows[0][1], kStampRowWords, 0}; }
  // Empties stamp for a shape of this reach and returns true, or marks it too large and returns false.
  static bool ClearStamp(Stamp* stamp, int32_t reach);
  // Draws the shape of the stars of a level into stamp, or marks it too large to stamp.
  static void BuildStamp(Stamp* stamp, int32_t last, const StarOffsets& offsets);
  // Stamps a star of level own with its sub-figures, stars of level other, into stamp, or marks it
  // too large to stamp. Both levels' stars must have stamps.
  void BuildStampWithSubFigures(Stamp* stamp, int32_t last, const Level& own, const Level& other) const;
  void Add(const FigureArgs& figure);
  void AddStar(int32_t depth, int32_t last, const Level& own, const Level& other, int32_t centreX, int32_t centreY);
  // Ors the rows of stamp that bits keeps into bits, centred on (centreX, centreY) of its pixels.
  void StampAt(const Stamp& stamp, const BitRows& bits, int32_t centreX, int32_t centreY) const;
  // Paints the gathered pixels and forgets them.
  void Paint();

  const PassLoops* loops_;  // The stamp and paint loops of the build the figures use
  Pixel* frame_;  // The frame and colour of the figures being drawn
  uint32_t colour_;
  // Bit x % 64 of word x / 64 of row y / 2: pixel (x, y) of an odd row y is gathered. The words
  // past the frame's width take the zeros a stamp row ors beyond it.
  alignas(64) uint64_t rows_[kRows][kRowStride];
  int32_t firstRow_;  // The gathered pixels lie in frame rows firstRow_..lastRow_
  int32_t lastRow_;
  int32_t firstColumn_;  // and in columns firstColumn_..lastColumn_
  int32_t lastColumn_;
  // The shapes of the figure being added: the stars of its two levels, and a star with its
  // sub-figures.
  Stamp stamps_[3];
};
