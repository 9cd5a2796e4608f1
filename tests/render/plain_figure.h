#pragma once
// The figure written the plain way, as a reference for the tests: every point is computed
// afresh wherever it is used, and the loop takes its passes literally, i = 0 included.

#include <cmath>
#include <cstdint>

#include "common/frame.h"
#include "common/line_rasteriser.h"
#include "common/numbers.h"
#include "show/show_values.h"

inline void PlainDrawFigure(int32_t depth, int32_t multiplier, int32_t radius, int32_t count, double angleDivisor,
                            Pixel* target, int32_t centreX, int32_t centreY, uint32_t colour) {
  const int32_t L = multiplier * count;
  if (L <= 0) return;
  const int32_t N = L + 1;
  const double base = ElapsedMs / angleDivisor;
  const double step = (kPi + kPi) / N;
  auto px = [&](int32_t k) { return centreX + TruncateToInt(radius * std::cos(k * step + base)); };
  auto py = [&](int32_t k) { return centreY + TruncateToInt(radius * std::sin(k * step + base)); };
  auto sub = [&](int32_t k) {
    PlainDrawFigure(depth - 1, multiplier, radius, count, -angleDivisor, target, px(k), py(k), colour);
  };
  for (int32_t i = 0; i < L; i += 2) {
    if (i == 0) {
      DrawLine(px(0), py(0), px(2), py(2), colour, target);
      DrawLine(px(0), py(0), px(L - 1), py(L - 1), colour, target);
      DrawLine(px(1), py(1), px(L), py(L), colour, target);
      if (depth != 0) {
        sub(0);
        sub(L - 1);
        sub(L);
      }
    } else {
      DrawLine(px(i - 1), py(i - 1), px(i + 1), py(i + 1), colour, target);
      DrawLine(px(i), py(i), px(i + 2), py(i + 2), colour, target);
      if (depth != 0) {
        sub(i);
        sub(i - 1);
      }
    }
  }
}
