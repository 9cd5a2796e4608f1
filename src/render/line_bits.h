#pragma once
// The figure's lines as bits: one bit a pixel, over every row of a picture or only its odd rows.
// PlotLine sets exactly the pixels DrawLine would set, so a set of lines of one colour can be
// gathered as bits and painted later.

#include <cstddef>
#include <cstdint>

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
// keeps. Every pixel must have its row and word in bits, and the segment must fit a frame: both
// lengths below 2048. Cost: a few operations a kept row, none for the rows between.
void PlotLine(const BitRows& bits, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
