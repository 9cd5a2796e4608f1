/*
 * Checks composed frames pixel by pixel, some against values worked out by hand and others against
 * a second composer written here with simple loops. The inputs are globals: a test fills the
 * pictures, the block table and values such as BassLevel and ClearRequest, then composes into a
 * buffer prefilled with sentinel words, which show up any pixel left unwritten. Lines on the odd
 * rows outlive a frame, so the long comparisons feed both composers the same script and keep both
 * buffers going from frame to frame.
 */
#include "render/frame_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"
#include "common/numbers.h"
#include "driver/initial_values.h"
#include "plain_figure.h"
#include "render/pass_loops.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"
#include "vector_builds.h"

namespace {

constexpr int kLastRow = kFrameHeight - 1;  // The row no pass writes

// Mixes up to three numbers into a repeatable 32-bit value, so a failing pixel is the same on
// every run. The arithmetic is unsigned and wraps on purpose.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c = 0) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 1) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

int32_t& Background(int x, int y) { return BackgroundPicture[y * kPictureWidth + x]; }
int32_t& Text(int x, int y) { return TextPicture[y * kTextPictureWidth + x]; }
int32_t& Flash(int k, int x, int y) { return FlashPictures[k * kPicturePixels + y * kPictureWidth + x]; }

// Derives the last two fields, left and top, which centre the block in a 1024 by 768 frame.
// Block(17, 145, 24, 399) gives left (24 - 399 + 1024) >> 1 = 324 and top (17 - 145 + 768) >> 1 =
// 320. A block taller than the frame gets a negative top: rows 100 to 871 give -3 >> 1 = -2.
TextBlock Block(int32_t firstRow, int32_t endRow, int32_t minColumn, int32_t maxColumn) {
  return {firstRow, endRow, minColumn, maxColumn, (minColumn - maxColumn + 1024) >> 1, (firstRow - endRow + 768) >> 1};
}

// Zeroes the table first, so no block of an earlier case lingers behind a shorter list. The list
// must fit in TextBlockTable, as the copy does not check.
void SetBlocks(const std::vector<TextBlock>& blocks) {
  std::memset(TextBlockTable, 0, sizeof TextBlockTable);
  for (size_t i = 0; i < blocks.size(); ++i) TextBlockTable[i] = blocks[i];
  TextBlockCount = static_cast<int32_t>(blocks.size());
}

// The passes written the plain way: counters from the bottom right, running pointers moved
// back before each pixel, the text row lowered as the walk meets the window.
void PlainFlashPass(Pixel* frame, const int32_t* picture) {
  // The pointer starts at column 0 of row y, which is one past the end of row y - 1, and steps
  // back before it writes. Counter y therefore fills row y - 1, and counter x fills column x. Both
  // loops stop at 1, so the last row and column 0 are left out.
  for (int y = kFrameHeight - 1; y > 0; --y) {
    Pixel* p = frame + y * kFrameWidth;
    const int32_t* q = picture + y * kPictureWidth;
    for (int x = kFrameWidth - 1; x > 0; --x) {
      // The value is packed without a mask, so one outside 0..255 spills into the neighbouring
      // bytes. The other builds have to reproduce that spill too.
      const int32_t v = *--q;
      *--p = (v << 16) | (v << 8) | v;
    }
  }
}

// Paints the even rows with the inverted background and lays the block's ink over it; a null block
// means no text. The odd rows are skipped, which is what preserves the figure's lines there.
void PlainBackgroundPass(Pixel* frame, const TextBlock* block) {
  // The text row is not computed from y but lowered by 2 at each window row, from the bottom up.
  // For rows 17 to 145 with top 320, y = 447 brings s to 143 and reads text row 142, and the last
  // window row, y = 321, brings s to 17 and reads row 16.
  int32_t s = block != nullptr ? block->endRow : 0;
  for (int y = kFrameHeight - 1; y > 0; y -= 2) {
    // Both bounds are exclusive and y takes odd values here, so a very low block can miss every
    // row. Blocks of one or two rows get top 383, which leaves only y = 384, a value the loop
    // never visits.
    const bool textRow = block != nullptr && block->top < y && y < 768 - block->top;
    if (textRow) s -= 2;
    Pixel* p = frame + y * kFrameWidth;
    const int32_t* q = BackgroundPicture + y * kPictureWidth;
    for (int x = kFrameWidth - 1; x > 0; --x) {
      --p;
      const int32_t v = *--q;
      // The product is taken in double, where a float times a small integer is exact, and then
      // truncated. The unsigned subtraction wraps when the product passes 255: v = 128 at level 2
      // gives 255 - 256 = 0xFFFFFFFF, which fills the whole word.
      const uint32_t g = 255u - static_cast<uint32_t>(TruncateToInt(v * static_cast<double>(BassLevel)));
      const uint32_t grey = (g << 16) | (g << 8) | g;
      // The column bounds are exclusive too, so the block's minColumn itself is not shown. With
      // left 324 and minColumn 24, frame columns 325 to 699 read text columns 25 to 399. Text
      // values of 85 or less count as ink.
      if (textRow && block->left < x && x < 1024 - block->left &&
          TextPicture[(s - 1) * kTextPictureWidth + x - block->left + block->minColumn] <= 85) {
        *p = LineColour;
      } else {
        *p = grey;
      }
    }
  }
}

// The whole frame the plain way.
void PlainComposeFrame(Pixel* frame) {
  // The clear comes first and leaves the rest of the frame to be drawn over it. Resetting the
  // request makes it last for one frame.
  if (ClearRequest) {
    for (int y = kFrameHeight - 1; y > 0; --y) {
      Pixel* p = frame + y * kFrameWidth;
      for (int x = kFrameWidth - 1; x > 0; --x) *--p = 0;
    }
    ClearRequest = false;
  }
  const TextBlock* block = nullptr;
  if (OverlayOption && TextBlockCount > 0) {
    // The remainder is a valid index only while ElapsedMs is 0 or more, which holds for the frames
    // the tests pass to this function.
    block = &TextBlockTable[ElapsedMs % TextBlockCount];
    // The text walk can read one row above firstRow or higher. Block(1, 40, ...) has top 364 and
    // 20 window rows, so s falls from 40 to 0 and the read would be at row -1, before the picture.
    // The whole block is dropped, not replaced by the next one.
    if (block->firstRow < 2) block = nullptr;
  }
  // A flash writes odd and even rows alike, so it covers the clear and wipes the older lines.
  // Returning here keeps figures and text out of the frame.
  if (FlashFlag) {
    PlainFlashPass(frame, FlashPictures + FlashPicture * kPicturePixels);
    return;
  }
  // The three sizes come from one radius by integer shift: 350 gives 350, 307 and 43. Below 8 the
  // shift yields 0, so the innermost figure has radius 0 and the first two are the same size.
  const int32_t R = FigureRadius;
  PlainDrawFigure(0, PolygonMultiplier, R, VertexCount, -ColourPeriod, frame, 512, 384, LineColour);
  PlainDrawFigure(0, PolygonMultiplier, R - (R >> 3), VertexCount, ColourPeriod, frame, 512, 384, LineColour);
  PlainDrawFigure(FigureDepth, PolygonMultiplier, R >> 3, VertexCount, -ColourPeriod, frame, 512, 384, LineColour);

  // Drawn after the figures, so whatever they put on the even rows is replaced and only their odd
  // rows remain visible.
  PlainBackgroundPass(frame, block);
}

// Gives each test noise pictures, an empty block table and a sentinel frame. Tests that loop over
// cases call SetUp again to get back to this state, so values for a case have to be set after that
// call.
class ComposeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInitialValues(false);
    ColourPeriod = 200 * kPi;
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x) {
        Background(x, y) = static_cast<int32_t>(Hash(x, y) & 0xFF);
        // The third argument gives each flash picture its own noise, distinct from the
        // background's 0, so showing the wrong picture is noticed.
        for (int k = 0; k < kFlashPictureCount; ++k) Flash(k, x, y) = static_cast<int32_t>(Hash(x, y, k + 1) & 0xFF);
      }
    for (int y = 0; y < kTextPictureHeight; ++y)
      for (int x = 0; x < kTextPictureWidth; ++x) Text(x, y) = static_cast<int32_t>(Hash(x, y, 99) & 0xFF);
    SetBlocks({});
    // The top byte 0x5A cannot come from a packed grey of 0..255, whose top byte is 0, and the low
    // bytes vary by position, so a pixel copied from elsewhere shows as well.
    for (int i = 0; i < kFramePixels; ++i) sentinel_[i] = 0x5A000000u | (Hash(i, 7) & 0xFFFFFF);
    frame_ = sentinel_;
  }

  Pixel& At(int x, int y) { return frame_[y * kFrameWidth + x]; }
  Pixel Sentinel(int x, int y) const { return sentinel_[y * kFrameWidth + x]; }

  // The last row and the first column still hold what the surface held before any frame.
  void ExpectBorderUntouched(const std::string& when) {
    // A failing ASSERT leaves only this helper, not the calling test.
    for (int x = 0; x < kFrameWidth; ++x) ASSERT_EQ(At(x, kLastRow), Sentinel(x, kLastRow)) << when << " x " << x;
    for (int y = 0; y < kFrameHeight; ++y) ASSERT_EQ(At(0, y), Sentinel(0, y)) << when << " y " << y;
  }

  std::vector<Pixel> sentinel_ = std::vector<Pixel>(kFramePixels);
  std::vector<Pixel> frame_;
};

TEST_F(ComposeFrameTest, ClearBlackensEveryRowAndResetsTheRequest) {
  ClearRequest = true;
  // With no figure, the odd rows can turn black only through the clear. The loop below looks at
  // those rows alone because the background pass repaints the even ones.
  FigureRadius = 0;
  ComposeFrame(frame_.data());
  EXPECT_FALSE(ClearRequest);
  for (int y = 1; y < kLastRow; y += 2)
    for (int x = 1; x < kFrameWidth; ++x) ASSERT_EQ(At(x, y), 0u) << "(" << x << "," << y << ")";
  ExpectBorderUntouched("after a clear");
}

TEST_F(ComposeFrameTest, FlashCoversTheClearAndShowsNoText) {
  ClearRequest = true;
  FlashFlag = true;
  FlashPicture = 8;
  FigureRadius = 350;
  OverlayOption = true;
  // Zero is ink, so the whole text window would show if the flash let any text through.
  for (int y = 0; y < kTextPictureHeight; ++y)
    for (int x = 0; x < kTextPictureWidth; ++x) Text(x, y) = 0;
  SetBlocks({Block(17, 145, 24, 399)});
  ComposeFrame(frame_.data());
  EXPECT_FALSE(ClearRequest);
  for (int y = 0; y < kLastRow; ++y)
    for (int x = 1; x < kFrameWidth; ++x) ASSERT_EQ(At(x, y), PackGrey(Flash(8, x, y))) << "(" << x << "," << y << ")";
  ExpectBorderUntouched("after a flash");
}

TEST_F(ComposeFrameTest, BackgroundGreyFollowsTheBassLevel) {
  struct Case {
    float bass;
    int32_t v;
    Pixel word;
  };
  // The cases cover truncation (0.5 * 3 = 1.5 becomes 1, giving 254 or 0xFE) and the wrap past
  // 255. At level 2, v = 255 gives 255 - 510 = -255, and packing 0xFFFFFF01 yields that same word.
  const Case cases[] = {
      {0.0f, 0, 0x00FFFFFF},   {0.0f, 200, 0x00FFFFFF}, {1.0f, 0, 0x00FFFFFF},  {1.0f, 200, 0x00373737},
      {1.0f, 255, 0x00000000}, {2.0f, 127, 0x00010101}, {2.0f, 128, 0xFFFFFFFF}, {2.0f, 255, 0xFFFFFF01},
      {0.5f, 3, 0x00FEFEFE},   {0.7f, 255, 0x004D4D4D},
  };
  for (const Case& c : cases) {
    SetUp();
    BassLevel = c.bass;
    for (int i = 0; i < kPicturePixels; ++i) BackgroundPicture[i] = c.v;
    ComposeFrame(frame_.data());
    for (int y = 0; y < kLastRow; y += 2)
      for (int x = 1; x < kFrameWidth; ++x)
        ASSERT_EQ(At(x, y), c.word) << "BassLevel " << c.bass << " v " << c.v << " at (" << x << "," << y << ")";
    ExpectBorderUntouched("background pass");
  }
}

TEST_F(ComposeFrameTest, TextBlockShowsAtItsNaturalSizeOnTheEvenRows) {
  OverlayOption = true;
  // Level 0 makes every background pixel white whatever the picture holds, so the only other
  // colour expected is the ink.
  BassLevel = 0.0f;
  LineColour = 0x00C01020;
  FigureRadius = 0;
  // left 324, top 320; the frame chooses block ElapsedMs mod 3.
  SetBlocks({Block(300, 400, 0, 1023), Block(17, 145, 24, 399), Block(500, 510, 10, 20)});
  // 3001 mod 3 is 1, which selects the middle block.
  ElapsedMs = 3 * 1000 + 1;
  ComposeFrame(frame_.data());
  for (int r = 0; r < kLastRow; r += 2)
    for (int x = 1; x < kFrameWidth; ++x) {
      const bool window = r >= 320 && r <= 446 && x >= 325 && x <= 699;
      // The offsets follow from the block: 300 is left 324 minus minColumn 24, and 304 is frame
      // row 446 minus text row 142, where the upward walk starts.
      const Pixel expected = window && Text(x - 300, r - 304) <= 85 ? LineColour : 0x00FFFFFFu;
      ASSERT_EQ(At(x, r), expected) << "(" << x << "," << r << ")";
    }
  // The odd rows are the figure's: the overlay leaves them alone.
  for (int r = 1; r < kLastRow; r += 2)
    for (int x = 1; x < kFrameWidth; ++x) ASSERT_EQ(At(x, r), Sentinel(x, r)) << "(" << x << "," << r << ")";
}

TEST_F(ComposeFrameTest, BlocksThatShowNoText) {
  struct Case {
    const char* name;
    std::vector<TextBlock> blocks;
    int32_t elapsed;
    bool showsText;
  };
  // The limits come from the exclusive window bounds. Three rows give top 382 and so y = 383 and
  // 385; ink in columns 40 to 41 gives left 511 and the single column 512; one column gives left
  // 512 and nothing. In the two-block cases, 4 mod 2 picks the refused block and 5 mod 2 the
  // other.
  const Case cases[] = {
      {"one row", {Block(100, 101, 10, 500)}, 0, false},
      {"two rows", {Block(100, 102, 10, 500)}, 0, false},
      {"three rows", {Block(100, 103, 10, 500)}, 0, true},
      {"ink in a single column", {Block(100, 228, 40, 40)}, 0, false},
      {"ink in two columns", {Block(100, 228, 40, 41)}, 0, true},
      {"no block at all", {}, 0, false},
      {"block starting in row 1", {Block(1, 40, 10, 500)}, 0, false},
      {"block starting in row 0", {Block(0, 40, 10, 500)}, 0, false},
      {"block starting in row 2", {Block(2, 40, 10, 500)}, 0, true},
      {"this frame's block starts in row 1", {Block(1, 40, 10, 500), Block(60, 90, 10, 500)}, 4, false},
      {"the next frame's block is sound", {Block(1, 40, 10, 500), Block(60, 90, 10, 500)}, 5, true},
      {"taller than the frame", {Block(100, 871, 0, 1023)}, 0, true},
  };
  for (int y = 0; y < kTextPictureHeight; ++y)
    for (int x = 0; x < kTextPictureWidth; ++x) Text(x, y) = 0;
  // This colour is not a grey, so an ink pixel always differs from the background it covers.
  LineColour = 0x00ABCDEF;
  for (const Case& c : cases) {
    // Both frames start from the same sentinel and use the same time and colour, so any difference
    // between them is text.
    std::vector<Pixel> withoutText = sentinel_;
    ElapsedMs = c.elapsed;
    OverlayOption = false;
    ComposeFrame(withoutText.data());

    frame_ = sentinel_;
    SetBlocks(c.blocks);
    OverlayOption = true;
    ComposeFrame(frame_.data());
    EXPECT_EQ(frame_ != withoutText, c.showsText) << c.name;
  }
}

TEST_F(ComposeFrameTest, ChoosesTheBlockByElapsedTime) {
  struct Case {
    bool overlay;
    int32_t count;
    int32_t elapsed;
    int expected;  // Index into the table, or -1 for no block
  };
  // Negative times need a remainder that is never negative: -1 mod 3 is 2 and INT32_MIN mod 3 is
  // 1, where the plain % operator would give -1 and -2.
  const Case cases[] = {
      {true, 3, 0, 0},           {true, 3, 3001, 1},         {true, 3, 250000, 1}, {true, 1, 777, 0},
      {false, 3, 1, -1},         {true, 0, 5, -1},
      // The show's clock never goes below 0; if it did, the choice would still stay in the table.
      {true, 3, -1, 2},          {true, 3, INT32_MIN, 1},
  };
  for (const Case& c : cases) {
    SetBlocks({Block(17, 145, 24, 399), Block(190, 310, 30, 880), Block(400, 520, 5, 600)});
    // Overrides the count after the table is filled, so a count of 0 is tried with three sound
    // blocks still in place.
    TextBlockCount = c.count;
    OverlayOption = c.overlay;
    ElapsedMs = c.elapsed;
    const TextBlock* expected = c.expected < 0 ? nullptr : &TextBlockTable[c.expected];
    EXPECT_EQ(ChooseTextBlock(), expected) << "overlay " << c.overlay << " count " << c.count << " ElapsedMs "
                                           << c.elapsed;
  }
}

TEST_F(ComposeFrameTest, CollapsedFiguresLeaveTheOddRowsAlone) {
  struct Case {
    int32_t radius;
    double period;
  };
  // A figure collapses when its radius or its colour period is 0; either one alone has to be
  // enough.
  const Case cases[] = {{0, 200 * kPi}, {350, 0.0}, {7, 0.0}, {0, 0.0}};
  for (const Case& c : cases) {
    SetUp();
    FigureRadius = c.radius;
    ColourPeriod = c.period;
    FigureDepth = 2;
    VertexCount = 5;
    ElapsedMs = 4321;
    ComposeFrame(frame_.data());
    for (int y = 1; y < kLastRow; y += 2)
      for (int x = 0; x < kFrameWidth; ++x)
        ASSERT_EQ(At(x, y), Sentinel(x, y)) << "radius " << c.radius << " period " << c.period << " (" << x << "," << y << ")";
  }
}

TEST_F(ComposeFrameTest, TrailsStayOnTheOddRowsUntilAClearOrAFlash) {
  auto oddRows = [&] {
    std::vector<Pixel> rows;
    for (int y = 1; y < kLastRow; y += 2) rows.insert(rows.end(), &At(0, y), &At(0, y) + kFrameWidth);
    return rows;
  };
  LineColour = 0x00FF0000;
  FigureRadius = 300;
  ElapsedMs = 1000;
  ComposeFrame(frame_.data());
  const std::vector<Pixel> first = oddRows();
  // Makes sure there are enough red pixels to lose, or the checks below could pass on an almost
  // empty frame.
  ASSERT_GT(std::count(first.begin(), first.end(), 0x00FF0000u), 1000);

  // Later figure frames only add lines of their own colour.
  LineColour = 0x0000FF00;
  for (int n = 0; n < 40; ++n) {
    ElapsedMs = 2000 + 97 * n;
    FigureRadius = (n * 37) % 351;
    BassLevel = static_cast<float>(n % 3);
    OverlayOption = n % 2 == 0;
    ComposeFrame(frame_.data());
  }
  const std::vector<Pixel> later = oddRows();
  int kept = 0;
  for (size_t i = 0; i < later.size(); ++i) {
    // Each odd-row pixel must be as it was or green, so an erased line or a stray background write
    // fails. Counting the surviving red ones proves that the new lines did not simply cover
    // everything.
    ASSERT_TRUE(later[i] == first[i] || later[i] == 0x0000FF00u) << i;
    kept += first[i] == 0x00FF0000u && later[i] == first[i];
  }
  EXPECT_GT(kept, 500);

  // The clear frame must add no lines of its own, or the rows would not be fully black.
  FigureRadius = 0;
  ClearRequest = true;
  ComposeFrame(frame_.data());
  for (int y = 1; y < kLastRow; y += 2)
    for (int x = 1; x < kFrameWidth; ++x) ASSERT_EQ(At(x, y), 0u) << "(" << x << "," << y << ")";

  FigureRadius = 300;
  ComposeFrame(frame_.data());
  FlashFlag = true;
  FlashPicture = 2;
  ComposeFrame(frame_.data());
  for (int y = 1; y < kLastRow; y += 2)
    for (int x = 1; x < kFrameWidth; ++x) ASSERT_EQ(At(x, y), PackGrey(Flash(2, x, y))) << "(" << x << "," << y << ")";
}

// One frame of a long run: the figure in every size and point count, the colour period near 0
// and negative, the bass from silence to far too loud, blocks of every kind, clears and flashes.
void ScriptFrame(int n) {
  static const float kBass[] = {0.0f, 1.0f, 2.0f, 0.37f, 1.5f, 3.9f, -0.25f, 1e10f,
                                std::numeric_limits<float>::quiet_NaN(), 0.013f};
  static const double kPeriods[] = {200 * kPi, 200 * kPi, -3.0, 1.0, 0.0, 628.0, -200 * kPi};
  // Taken mod the ten script blocks, this visits each block once in any ten consecutive frames: n
  // = 0 to 9 gives 0, 4, 8, 2, 6, 5, 9, 3, 7, 1.
  ElapsedMs = n * 1013 + (n % 5);
  BassLevel = kBass[n % 10];
  ColourPeriod = kPeriods[(n / 3) % 7];
  // The first 16 frames step through radii 0 to 15, where the innermost figure, an eighth of the
  // radius, goes from 0 to 1. Later radii jump about within 0 to 350.
  FigureRadius = n < 16 ? n : (n * 53) % 351;
  VertexCount = 3 + (n / 2) % 6;
  FigureDepth = VertexCount == 5 && n % 4 == 0 ? 2 : 1;
  LineColour = Hash(n, 3) & 0xFFFFFF;
  OverlayOption = (n / 6) % 3 != 0;
  ClearRequest = n % 17 == 5;
  // Flashes come in runs of nine frames, so FlashPicture goes through 0 to 8 once in each run.
  // Frame 22 has both a flash and a clear.
  FlashFlag = (n / 9) % 5 == 2;
  FlashPicture = n % 9;
}

// Mixes ordinary blocks with ones that show nothing (one or two rows, a single column, a start in
// row 1), one taller than the frame and some far down the text picture.
void SetScriptBlocks() {
  SetBlocks({Block(17, 145, 24, 399), Block(190, 310, 30, 880), Block(2, 10, 0, 1023), Block(400, 401, 5, 6),
             Block(500, 502, 100, 900), Block(600, 1371, 0, 1023), Block(1500, 1630, 77, 77), Block(1, 50, 10, 20),
             Block(7000, 7160, 20, 1000), Block(3000, 3003, 1000, 1023)});
}

TEST_F(ComposeFrameTest, MatchesThePlainPassesFrameAfterFrame) {
  SetScriptBlocks();
  std::vector<Pixel> plain = frame_;
  for (int n = 0; n < 240; ++n) {
    ScriptFrame(n);
    // ComposeFrame resets the request, so it is saved here and restored for the plain composer;
    // otherwise only one of the two frames would be cleared.
    const bool clear = ClearRequest;
    ComposeFrame(frame_.data());
    EXPECT_FALSE(ClearRequest);
    ClearRequest = clear;
    PlainComposeFrame(plain.data());
    // The whole frames are compared first, and the slow walk runs only to name the first differing
    // pixel.
    if (frame_ != plain) {
      for (int i = 0; i < kFramePixels; ++i)
        ASSERT_EQ(frame_[i], plain[i]) << "frame " << n << " pixel (" << i % kFrameWidth << "," << i / kFrameWidth
                                       << ") radius " << FigureRadius << " count " << VertexCount << " period "
                                       << ColourPeriod << " bass " << BassLevel << " overlay " << OverlayOption
                                       << " flash " << FlashFlag;
    }
  }
}

// Figures drawn directly (too many points for the gathered path) or gathered in unusual shapes
// (three levels deep, odd point counts) show the same frames as the plain composer.
TEST_F(ComposeFrameTest, FiguresOfEveryShapeMatchThePlainPasses) {
  struct Case {
    int32_t radius, count, depth, multiplier;
  };
  const Case cases[] = {{100, 40, 1, 2}, {350, 5, 3, 2}, {350, 9, 2, 1}, {200, 3, 2, 3}, {350, 5, 2, 2}};
  std::vector<Pixel> plain = frame_;
  int n = 0;
  for (const Case& c : cases) {
    FigureRadius = c.radius;
    VertexCount = c.count;
    FigureDepth = c.depth;
    PolygonMultiplier = c.multiplier;
    ElapsedMs = 3000 + 17 * n++;
    LineColour = Hash(n, 5) & 0xFFFFFF;
    ComposeFrame(frame_.data());
    PlainComposeFrame(plain.data());
    // Put back before the assert, which leaves the test when it fails.
    PolygonMultiplier = 2;
    ASSERT_TRUE(frame_ == plain) << "radius " << c.radius << " count " << c.count << " depth " << c.depth
                                 << " multiplier " << c.multiplier;
  }
}

// Every build of the pass loops that this processor runs gives the plain passes' pixels: bass
// levels of every kind (below 1, above 1, and those kept in a table: negative, huge, not finite),
// levels a step off fractions of small denominators, where the scale is tightest, with text and
// without, on frames that start anywhere in a 64-byte line.
TEST_F(ComposeFrameTest, EveryVectorBuildMatchesThePlainPasses) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> levels = {0.0f,  -0.0f, 1e-45f, 1e-6f,       0.013f, 0.37f,  0.5f,  1.0f,  1.5f, 2.0f, 3.9f,
                               255.99998f, 256.0f, 257.0f, 1e10f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                               -0.25f, -3.0f};
  for (int q : {3, 7, 127, 254, 255}) {
    // Such levels put products right at an integer, where truncation flips. For 1/3, the float
    // just below gives 3 * level slightly under 1, truncated to 0, while the nearest float lies
    // slightly above and gives 1.
    for (int p : {1, q - 1, q + 1, 2 * q + 1}) {
      const float level = static_cast<float>(p) / static_cast<float>(q);
      levels.insert(levels.end(), {std::nextafter(level, 0.0f), level, std::nextafter(level, inf)});
    }
  }
  // The shift keeps 24 bits, which a float holds exactly, and the factor spreads them over 0 up to
  // but not including 4.
  for (uint32_t i = 0; i < 200; ++i) levels.push_back(static_cast<float>(Hash(i, 11) >> 8) * (4.0f / (1 << 24)));
  // A window of 375 columns, one of 4 (shorter than a vector), and one leaving 5 columns either side.
  SetBlocks({Block(17, 145, 24, 399), Block(100, 228, 40, 45), Block(300, 420, 0, 1013)});
  const PassVectors builds[] = {PassVectors::Plain, PassVectors::Avx2, PassVectors::Avx512};
  // The spare kLinePixels leave room to start the frame at any pixel offset within a line.
  std::vector<Pixel> expected(kFramePixels), buffer(kFramePixels + kLinePixels);
  auto expectSame = [&](const Pixel* frame, const std::string& what) {
    if (std::equal(expected.begin(), expected.end(), frame)) return;
    const auto at = std::mismatch(expected.begin(), expected.end(), frame).first - expected.begin();
    // FAIL returns from this lambda only, so the remaining builds and levels are still tried.
    FAIL() << what << " pixel (" << at % kFrameWidth << "," << at / kFrameWidth << ") is " << frame[at]
           << ", plain " << expected[at];
  };

  for (size_t i = 0; i < levels.size(); ++i) {
    BassLevel = levels[i];
    const TextBlock* block = i % 4 == 0 ? nullptr : &TextBlockTable[i % 4 - 1];
    expected = sentinel_;
    PlainBackgroundPass(expected.data(), block);
    for (PassVectors build : builds) {
      if (!RunsOrSaysSkipped(build)) continue;
      Pixel* frame = buffer.data() + i % kLinePixels;
      // Each build starts from the same sentinel as the expected frame, so a write to an odd row,
      // the last row or column 0 is caught too.
      std::copy(sentinel_.begin(), sentinel_.end(), frame);
      BackgroundPassWith(build, frame, block);
      std::ostringstream what;
      what << "build " << static_cast<int>(build) << " BassLevel " << BassLevel << " block " << i % 4 << ",";
      expectSame(frame, what.str());
    }
  }

  // Values outside 0..255 never come from the decoder, but the passes still pack them as the plain form does.
  const int32_t stray[] = {256, -1, 0x12345678, INT32_MIN, 0xFFFF, -256};
  // The six strays sit at separate columns on both even and odd rows of picture 3, the first on
  // row 0.
  for (int i = 0; i < 6; ++i) Flash(3, 100 + 37 * i, 7 * i) = stray[i];
  for (int k = 0; k < kFlashPictureCount; ++k) {
    const int32_t* picture = FlashPictures + k * kPicturePixels;
    expected = sentinel_;
    PlainFlashPass(expected.data(), picture);
    for (PassVectors build : builds) {
      if (!RunsOrSaysSkipped(build)) continue;
      Pixel* frame = buffer.data() + (k * 5) % kLinePixels;
      std::copy(sentinel_.begin(), sentinel_.end(), frame);
      FlashPassWith(build, frame, picture);
      expectSame(frame, "build " + std::to_string(static_cast<int>(build)) + " flash " + std::to_string(k));
    }
  }
}

TEST_F(ComposeFrameTest, LastRowAndFirstColumnNeverChange) {
  SetScriptBlocks();
  // The border is checked after each frame of the script, so a failure names the frame that first
  // wrote there.
  for (int n = 0; n < 240; ++n) {
    ScriptFrame(n);
    ComposeFrame(frame_.data());
    std::ostringstream when;
    when << "frame " << n;
    ExpectBorderUntouched(when.str());
  }
}

}  // namespace
