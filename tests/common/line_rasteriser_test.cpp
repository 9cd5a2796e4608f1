#include "common/line_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

constexpr int kGuard = 4 * kFrameWidth;   // Guard pixels before and after the frame
constexpr Pixel kBlank = 0xDEADBEEF;      // What an unwritten pixel holds
constexpr Pixel kInk = 0x00123456;        // The colour of the segments

using PixelSet = std::set<std::pair<int, int>>;

struct Canvas {
  std::vector<Pixel> memory = std::vector<Pixel>(kGuard + kFramePixels + kGuard, kBlank);
  Pixel* frame() { return memory.data() + kGuard; }
  Pixel& at(int x, int y) { return frame()[y * kFrameWidth + x]; }

  // Every written pixel of the frame, and whether any guard pixel was touched.
  PixelSet Written() {
    PixelSet pixels;
    for (int i = 0; i < kFramePixels; ++i)
      if (frame()[i] != kBlank) pixels.insert({i % kFrameWidth, i / kFrameWidth});
    return pixels;
  }
  bool GuardsIntact() const {
    return std::all_of(memory.begin(), memory.begin() + kGuard, [](Pixel p) { return p == kBlank; }) &&
           std::all_of(memory.end() - kGuard, memory.end(), [](Pixel p) { return p == kBlank; });
  }
};

std::string Describe(const PixelSet& pixels) {
  std::ostringstream out;
  for (const auto& [x, y] : pixels) out << "(" << x << "," << y << ") ";
  return out.str();
}

struct LineCase {
  int x0, y0, x1, y1;
  PixelSet expected;
};

void ExpectLine(const LineCase& c) {
  Canvas canvas;
  DrawLine(c.x0, c.y0, c.x1, c.y1, kInk, canvas.frame());
  const PixelSet written = canvas.Written();
  EXPECT_EQ(written, c.expected) << "(" << c.x0 << "," << c.y0 << ") -> (" << c.x1 << "," << c.y1
                                 << ")\n  written:  " << Describe(written) << "\n  expected: " << Describe(c.expected);
  EXPECT_TRUE(canvas.GuardsIntact()) << "(" << c.x0 << "," << c.y0 << ") -> (" << c.x1 << "," << c.y1 << ")";
  for (const auto& [x, y] : written) EXPECT_EQ(canvas.at(x, y), kInk);
}

// The pixels of a horizontal or vertical run, for the border cases.
PixelSet Straight(int x0, int y0, int x1, int y1) {
  PixelSet pixels;
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) pixels.insert({x, y});
  return pixels;
}

TEST(DrawLine, WritesTheListedPixels) {
  const LineCase cases[] = {
      {5, 7, 5, 7, {{5, 7}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // The reverse differs at the exact halves, which go towards the end point.
      {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {2, 4, 0, 0, {{2, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {10, 20, 3, 20, Straight(3, 20, 10, 20)},
      {10, 20, 10, 9, Straight(10, 9, 10, 20)},
      // The border rows and columns of the frame.
      {0, 0, 1023, 0, Straight(0, 0, 1023, 0)},
      {1023, 767, 0, 767, Straight(0, 767, 1023, 767)},
      {0, 767, 0, 0, Straight(0, 0, 0, 767)},
      {1023, 0, 1023, 767, Straight(1023, 0, 1023, 767)},
      {1023, 767, 1023, 767, {{1023, 767}}},
  };
  for (const LineCase& c : cases) ExpectLine(c);
}

// Minor-axis offset of the pixel at major-axis position k: k * d / D rounded, halves towards the end.
int ClosedForm(int k, int d, int D) { return (2 * k * d + D) / (2 * D); }

TEST(DrawLine, RandomSegmentsMatchTheClosedForm) {
  std::mt19937 random(20261215);
  Canvas canvas;
  for (int n = 0; n < 6000; ++n) {
    // Long segments across the frame, then short ones where the halves are frequent.
    const int reach = n < 2000 ? kFrameWidth : 12;
    const int x0 = std::uniform_int_distribution<int>(0, kFrameWidth - 1)(random);
    const int y0 = std::uniform_int_distribution<int>(0, kFrameHeight - 1)(random);
    const int x1 = std::clamp(x0 + std::uniform_int_distribution<int>(-reach, reach)(random), 0, kFrameWidth - 1);
    const int y1 = std::clamp(y0 + std::uniform_int_distribution<int>(-reach, reach)(random), 0, kFrameHeight - 1);
    DrawLine(x0, y0, x1, y1, kInk, canvas.frame());

    const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool xMajor = adx > ady;
    const int D = xMajor ? adx : ady, d = xMajor ? ady : adx;
    PixelSet expected;
    for (int k = 0; k <= D; ++k) {
      const int minor = D == 0 ? 0 : ClosedForm(k, d, D);
      expected.insert(xMajor ? std::pair{x0 + sx * k, y0 + sy * minor} : std::pair{x0 + sx * minor, y0 + sy * k});
    }
    ASSERT_EQ(static_cast<int>(expected.size()), D + 1);

    // Only the bounding box, widened by one pixel, may hold ink; it must be exactly the closed form.
    PixelSet written;
    for (int y = std::max(0, std::min(y0, y1) - 1); y <= std::min(kFrameHeight - 1, std::max(y0, y1) + 1); ++y)
      for (int x = std::max(0, std::min(x0, x1) - 1); x <= std::min(kFrameWidth - 1, std::max(x0, x1) + 1); ++x)
        if (canvas.at(x, y) != kBlank) written.insert({x, y});
    ASSERT_EQ(written, expected) << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")\n  written:  "
                                 << Describe(written) << "\n  expected: " << Describe(expected);
    for (const auto& [x, y] : written) canvas.at(x, y) = kBlank;
  }
  // Nothing was written anywhere else, in the frame or around it.
  EXPECT_TRUE(canvas.Written().empty()) << Describe(canvas.Written());
  EXPECT_TRUE(canvas.GuardsIntact());
}

}  // namespace
