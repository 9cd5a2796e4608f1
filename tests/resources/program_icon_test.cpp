#include "resources/program_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kInk = 0xFFD06363;        // The icon's one colour
constexpr uint32_t kUntouched = 0x12345678;  // What a pixel holds before painting

// Where the ink of an icon lies, and what else it holds.
struct InkBox {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int inkedLeft = 0, inkedRight = 0;  // Inked pixels left and right of the middle column
  int topColumn = -1;                 // The first inked column of the top row
  bool onlyInkOrClear = true;         // Every pixel is the ink or fully transparent
};

InkBox Measure(const std::vector<uint32_t>& pixels, int size) {
  InkBox box;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>(y) * size + x];
      if (pixel != kInk) {
        box.onlyInkOrClear &= pixel == 0;
        continue;
      }
      if (y < box.top) box.topColumn = x;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      if (2 * x < size - 1) ++box.inkedLeft;
      if (2 * x > size - 1) ++box.inkedRight;
    }
  }
  return box;
}

}  // namespace

// At every size the same upright star fills the same share of the icon, inside its edges.
TEST(PaintProgramIconAt, TheStarScalesWithTheIconAndStaysInside) {
  for (const int size : {kMinProgramIconSize, 48, kProgramIconSize, 128, kMaxProgramIconSize}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, kUntouched);
    PaintProgramIconAt(pixels.data(), size);
    const InkBox box = Measure(pixels, size);
    SCOPED_TRACE(testing::Message() << "size " << size);
    EXPECT_TRUE(box.onlyInkOrClear);
    // The points lie 7/16 of the side from the centre: the top one at 1/16 of the side,
    // the lowest two sin(4π/7) of the radius below the centre; the pen, at least 2 pixels
    // and 1/32 of the side, reaches right and down from each.
    const int pen = std::max(2, size / 32);
    EXPECT_EQ(box.top, size / 16);
    EXPECT_NEAR(box.bottom, size / 2 + 0.901 * size * 7 / 16 + pen - 1, 1.0);
    EXPECT_LT(box.right, size);
    EXPECT_NEAR(box.left + box.right, size + pen - 1, 1.0);  // Centred across
    EXPECT_NEAR(box.topColumn, size / 2, 1);                 // Upright
    EXPECT_NEAR(box.inkedLeft, box.inkedRight, box.inkedLeft * 0.15);
  }
}

TEST(PaintProgramIconAt, LeavesTheBufferAloneAtSizesItCannotPaint) {
  for (const int size : {0, kMinProgramIconSize - 1, kMaxProgramIconSize + 1}) {
    std::vector<uint32_t> pixels(4, kUntouched);
    PaintProgramIconAt(pixels.data(), size);
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, kUntouched)) << "size " << size;
  }
}

// The windows' icon is the 64-pixel one.
TEST(PaintProgramIcon, IsTheStarAtTheWindowSize) {
  std::vector<uint32_t> window(kProgramIconSize * kProgramIconSize), scaled(window.size());
  PaintProgramIcon(window.data());
  PaintProgramIconAt(scaled.data(), kProgramIconSize);
  EXPECT_EQ(window, scaled);
}
