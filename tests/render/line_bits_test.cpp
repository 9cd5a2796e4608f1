#include "render/line_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "common/line_rasteriser.h"

namespace {

constexpr int kRowWords = kFrameWidth / 64;  // Words of one row of bits

bool Bit(const std::vector<uint64_t>& words, int index, int x) {
  return (words[index * kRowWords + x / 64] >> (x % 64) & 1) != 0;
}

int SetBits(const std::vector<uint64_t>& words) {
  int bits = 0;
  for (uint64_t w : words) bits += std::popcount(w);
  return bits;
}

// Plots the segment into planes of every row and of the odd rows, draws it with DrawLine, and
// checks that each plane holds exactly the pixels DrawLine set on its rows.
void ExpectSameAsDrawLine(int x0, int y0, int x1, int y1) {
  static std::vector<Pixel> frame(kFramePixels, 0);
  std::vector<uint64_t> every(kFrameHeight * kRowWords), odd(kFrameHeight / 2 * kRowWords);
  PlotLine(BitRows{every.data(), kRowWords, 0}, x0, y0, x1, y1);
  PlotLine(BitRows{odd.data(), kRowWords, 1}, x0, y0, x1, y1);
  DrawLine(x0, y0, x1, y1, 1, frame.data());

  int drawn = 0, drawnOdd = 0;
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
      if (frame[y * kFrameWidth + x] == 0) continue;
      frame[y * kFrameWidth + x] = 0;
      ++drawn;
      ASSERT_TRUE(Bit(every, y, x)) << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ") misses (" << x << ","
                                    << y << ")";
      if (y % 2 == 1) {
        ++drawnOdd;
        ASSERT_TRUE(Bit(odd, y / 2, x)) << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ") odd rows miss ("
                                        << x << "," << y << ")";
      }
    }
  // Nothing beyond DrawLine's pixels.
  EXPECT_EQ(SetBits(every), drawn) << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ")";
  EXPECT_EQ(SetBits(odd), drawnOdd) << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ")";
}

TEST(PlotLine, SetsExactlyTheBitsOfDrawLinesPixels) {
  struct Segment {
    int x0, y0, x1, y1;
  };
  const Segment segments[] = {
      {5, 7, 5, 7},         {5, 8, 5, 8},  // single pixels on an odd and an even row
      {0, 0, 4, 2},         {4, 2, 0, 0},  // exact halves, in both directions
      {0, 1, 2, 5},         {2, 5, 0, 1},         {0, 0, 3, 3},       {3, 0, 0, 3},  // diagonals walk in y
      {60, 9, 200, 9},      {200, 10, 60, 10},  // runs across words, odd and even row
      {63, 3, 64, 4},       {0, 0, 1023, 767},    {1023, 767, 0, 0},  {1023, 0, 0, 767},
      {10, 20, 10, 9},      {700, 3, 701, 700},   {700, 2, 701, 700}, {300, 700, 1000, 699},
      {100, 101, 900, 106}, {900, 106, 100, 101},  // long shallow runs, several rows
  };
  for (const Segment& s : segments) ExpectSameAsDrawLine(s.x0, s.y0, s.x1, s.y1);

  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> column(0, kFrameWidth - 1), row(0, kFrameHeight - 1), near(-40, 40);
  for (int i = 0; i < 3000; ++i) {
    const int x0 = column(random), y0 = row(random);
    // Half of them short, like the sub-figures' chords.
    const int x1 = i % 2 == 0 ? column(random) : std::clamp(x0 + near(random), 0, kFrameWidth - 1);
    const int y1 = i % 2 == 0 ? row(random) : std::clamp(y0 + near(random), 0, kFrameHeight - 1);
    ExpectSameAsDrawLine(x0, y0, x1, y1);
  }
}

}  // namespace
