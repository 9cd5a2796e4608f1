/*
 * Turns a line into set bits: PlotLine lets ForEachLineRow find each row's pixels, and the sink
 * ORs them in, keeping bits already set.
 */
#include "render/line_bits.h"

namespace {

// Sets the bits of the rows that ForEachLineRow finds.
struct BitSink {
  const BitRows& bits;

  void Dot(int32_t y, int32_t x) const { BitRow(bits, y)[x >> 6] |= uint64_t{1} << (x & 63); }

  void Run(int32_t y, int32_t first, int32_t last) const {
    uint64_t* row = BitRow(bits, y);
    const int32_t firstWord = first >> 6;
    const int32_t lastWord = last >> 6;
    // Columns 60 to 70 give bits 60..63 of word 0 and 0..6 of word 1.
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
};

}  // namespace

void PlotLine(const BitRows& bits, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  BitSink sink{bits};
  // With rowShift 1 an even row would land in the words of the odd row below it, so those are
  // skipped.
  ForEachLineRow(x0, y0, x1, y1, bits.rowShift != 0, sink);
}
