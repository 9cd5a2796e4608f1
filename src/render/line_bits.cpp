#include "render/line_bits.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

void SetBit(uint64_t* row, int32_t x) { row[x >> 6] |= uint64_t{1} << (x & 63); }

// Sets bits first..last of a row, first <= last.
void SetSpan(uint64_t* row, int32_t first, int32_t last) {
  const int32_t firstWord = first >> 6;
  const int32_t lastWord = last >> 6;
  const uint64_t fromFirst = ~uint64_t{0} << (first & 63);
  const uint64_t toLast = ~uint64_t{0} >> (63 - (last & 63));
  if (firstWord == lastWord) {
    row[firstWord] |= fromFirst & toLast;
    return;
  }
  row[firstWord] |= fromFirst;
  for (int32_t w = firstWord + 1; w < lastWord; ++w) row[w] = ~uint64_t{0};
  row[lastWord] |= toLast;
}

// Divides by a fixed divisor with one multiplication: floor(n / d) = (n * ceil(2^40 / d)) >> 40
// exactly whenever n * d <= 2^40, which holds for every segment inside the frame (n below 2^22,
// d below 2^12).
class Divider {
 public:
  explicit Divider(uint32_t divisor) : reciprocal_(((uint64_t{1} << kShift) + divisor - 1) / divisor) {}
  int32_t operator()(int32_t n) const {
    return static_cast<int32_t>(static_cast<uint64_t>(n) * reciprocal_ >> kShift);
  }

 private:
  static constexpr int kShift = 40;
  uint64_t reciprocal_;
};

}  // namespace

// DrawLine's walk has n steps along the major axis; after step j it has taken floor((2aj + n) / 2n)
// steps along the minor one, a being the segment's minor length. So each kept row is found on its
// own, without walking the rows between.
void PlotLine(const BitRows& bits, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t dx = x1 - x0;
  const int32_t dy = y1 - y0;
  const int32_t columnStep = dx < 0 ? -1 : 1;
  const int32_t rowStep = dy < 0 ? -1 : 1;
  const int32_t absDx = std::abs(dx);
  const int32_t absDy = std::abs(dy);
  const int32_t keptRowStep = 1 << bits.rowShift;  // Rows from one kept row to the next
  const int32_t firstKept = KeepsRow(bits, y0) ? 0 : 1;  // Rows from y0 to the first kept row

  if (absDx > absDy) {
    // Row y0 + m * rowStep holds steps lo(m) .. lo(m + 1) - 1, where lo(0) = 0 and otherwise
    // lo(m) = ceil((2nm - n) / 2a) = floor((2nm - n + 2a - 1) / 2a); the last row ends at step n.
    const int32_t n = absDx;
    const int32_t twoA = absDy + absDy;
    const Divider divide(static_cast<uint32_t>(std::max(twoA, 1)));
    const auto firstStep = [&](int32_t m) { return m == 0 ? 0 : divide(2 * n * m - n + twoA - 1); };
    for (int32_t m = firstKept; m <= absDy; m += keptRowStep) {
      const int32_t from = x0 + columnStep * firstStep(m);
      const int32_t to = x0 + columnStep * (m == absDy ? n : firstStep(m + 1) - 1);
      SetSpan(BitRow(bits, y0 + rowStep * m), std::min(from, to), std::max(from, to));
    }
    return;
  }

  // One pixel a row: row y0 + j * rowStep is step j.
  const int32_t n = absDy;
  const int32_t twoA = absDx + absDx;
  const Divider divide(static_cast<uint32_t>(std::max(n + n, 1)));
  int32_t index = (y0 + rowStep * firstKept) >> bits.rowShift;
  for (int32_t j = firstKept; j <= n; j += keptRowStep, index += rowStep) {
    SetBit(bits.words + static_cast<ptrdiff_t>(index) * bits.stride, x0 + columnStep * divide(twoA * j + n));
  }
}

