#pragma once
// The figure's lines row by row: which pixels DrawLine sets on each row of a segment, found for
// every row or only for the odd ones, without walking the rows between. The composer draws the
// figures' odd rows this way, straight into the frame or as bits, one a pixel, to paint later.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Divides by a fixed divisor with one multiplication: floor(n / d) = (n * ceil(2^40 / d)) >> 40
// exactly whenever 0 <= n and n * d <= 2^40, which holds for every segment that fits a frame
// (n below 2^24, d below 2^13).
class LineDivider {
 public:
  explicit LineDivider(int32_t divisor)
      : reciprocal_(((uint64_t{1} << kShift) + static_cast<uint64_t>(divisor) - 1) / static_cast<uint64_t>(divisor)) {}
  int32_t operator()(int32_t n) const { return static_cast<int32_t>(static_cast<uint64_t>(n) * reciprocal_ >> kShift); }

 private:
  static constexpr int kShift = 40;
  uint64_t reciprocal_;
};

// Calls sink.Dot(y, x) or sink.Run(y, first, last) (first <= last) for each row y of the
// segment (x0, y0) -> (x1, y1) with the pixels DrawLine sets there: every row, or only the odd
// ones when oddRowsOnly. A segment that is longer across than down has a run on each row, the
// others one pixel. Both lengths must lie below 2048.
//
// DrawLine's walk has n steps along the major axis; after step j it has taken floor((2aj + n) / 2n)
// steps along the minor one, a being the segment's minor length. So each row is found on its own.
template <typename Sink>
void ForEachLineRow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool oddRowsOnly, Sink& sink) {
  const int32_t dx = x1 - x0;
  const int32_t dy = y1 - y0;
  const int32_t columnStep = dx < 0 ? -1 : 1;
  const int32_t rowStep = dy < 0 ? -1 : 1;
  const int32_t absDx = std::abs(dx);
  const int32_t absDy = std::abs(dy);
  const int32_t keptRowStep = oddRowsOnly ? 2 : 1;                 // Rows from one kept row to the next
  const int32_t firstKept = oddRowsOnly && (y0 & 1) == 0 ? 1 : 0;  // Rows from y0 to the first kept row

  if (absDx > absDy) {
    // Row y0 + m * rowStep holds steps lo(m) .. lo(m + 1) - 1, where lo(0) = 0 and otherwise
    // lo(m) = ceil((2nm - n) / 2a) = floor((2nm - n + 2a - 1) / 2a); the last row ends at step n.
    const int32_t n = absDx;
    const int32_t twoA = absDy + absDy;
    const LineDivider divide(std::max(twoA, 1));
    const auto firstStep = [&](int32_t m) { return m == 0 ? 0 : divide(2 * n * m - n + twoA - 1); };
    for (int32_t m = firstKept; m <= absDy; m += keptRowStep) {
      const int32_t from = x0 + columnStep * firstStep(m);
      const int32_t to = x0 + columnStep * (m == absDy ? n : firstStep(m + 1) - 1);
      sink.Run(y0 + rowStep * m, std::min(from, to), std::max(from, to));
    }
    return;
  }

  // One pixel a row: row y0 + j * rowStep is step j.
  const int32_t n = absDy;
  const int32_t twoA = absDx + absDx;
  const LineDivider divide(std::max(n + n, 1));
  for (int32_t j = firstKept; j <= n; j += keptRowStep) {
    sink.Dot(y0 + rowStep * j, x0 + columnStep * divide(twoA * j + n));
  }
}

// Rows of bits, one a pixel: pixel x of a row is bit x % 64 of the row's word x / 64.
struct BitRows {
  uint64_t* words;   // Word 0 of row index 0
  int32_t stride;    // Words from one row index to the next
  int32_t rowShift;  // 0: every row y is kept, at index y; 1: only the odd rows, row y at index y >> 1
};

// Whether bits has a row y.
inline bool KeepsRow(const BitRows& bits, int32_t y) { return (y & bits.rowShift) == bits.rowShift; }

// The words of row y (a kept one), or of the kept row just below an even y when only odd ones are kept.
inline uint64_t* BitRow(const BitRows& bits, int32_t y) {
  return bits.words + static_cast<std::ptrdiff_t>(y >> bits.rowShift) * bits.stride;
}

// Sets the bits of the pixels DrawLine sets for the segment (x0, y0) -> (x1, y1), on the rows bits
// keeps, each of which must have its words in bits. Both lengths must lie below 2048.
void PlotLine(const BitRows& bits, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
