/*
 * Paints black marks into the global TextPicture, runs the indexer and compares the global
 * TextBlockTable and TextBlockCount with records worked out by hand. CheckCase drives this for the
 * table of cases and for the block limit, while another test calls ScanTextRow directly on one
 * random row and compares it with a simple loop. The last test indexes the real text instead. All
 * of them share the same globals, so each one sets up the picture and the records it uses before
 * calling the indexer.
 */
#include "assets/text_block_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/picture_set.h"

namespace {

constexpr int32_t kWhite = 255;   // Paper
constexpr int32_t kLastRow = kTextPictureHeight - 1;  // Row 7160

// Only the value 0 counts as ink; a mark with another value paints grey, which the index must
// treat like paper.
struct Ink {
  int32_t left, top, right, bottom;  // Inclusive rectangle of pixels set to value
  int32_t value = 0;
};

std::string Show(const TextBlock& b) {
  std::ostringstream out;
  out << "{firstRow " << b.firstRow << ", endRow " << b.endRow << ", minColumn " << b.minColumn << ", maxColumn "
      << b.maxColumn << ", left " << b.left << ", top " << b.top << "}";
  return out.str();
}

// Compares bytes, so one call covers all the fields; padding, if TextBlock ever gained some, would
// be compared as well.
bool Same(const TextBlock& a, const TextBlock& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A white text picture with the given marks, a zeroed table, then the index.
void IndexMarks(const std::vector<Ink>& marks) {
  std::fill(TextPicture, TextPicture + kTextPictureWidth * kTextPictureHeight, kWhite);
  // Marks are painted in order, so where two overlap the later one wins.
  for (const Ink& m : marks) {
    for (int32_t y = m.top; y <= m.bottom; ++y) {
      for (int32_t x = m.left; x <= m.right; ++x) TextPicture[y * kTextPictureWidth + x] = m.value;
    }
  }
  // Fields the index leaves unset then read as 0, which the expected records of unfinished blocks
  // rely on.
  std::memset(TextBlockTable, 0, sizeof TextBlockTable);
  // An impossible count shows that the index stores its own, even when that is 0.
  TextBlockCount = -99;
  IndexTextBlocks();
}

struct Case {
  const char* name;
  std::vector<Ink> marks;
  std::vector<TextBlock> expected;  // The complete blocks, then the record after them
};

void CheckCase(const Case& c) {
  IndexMarks(c.marks);
  // The last expected record is not a counted block, but the loop below still compares it, hence i
  // <= count.
  const int32_t count = static_cast<int32_t>(c.expected.size()) - 1;
  EXPECT_EQ(TextBlockCount, count) << c.name;
  for (int32_t i = 0; i <= count && i <= kMaxTextBlocks; ++i) {
    EXPECT_TRUE(Same(TextBlockTable[i], c.expected[i]))
        << c.name << ", record " << i << "\n  expected " << Show(c.expected[i]) << "\n  got      " << Show(TextBlockTable[i]);
  }
}

TEST(TextBlockIndexTest, CutsThePictureIntoBlocks) {
  // endRow is the row after the last ink row, while maxColumn is inclusive. The position centres
  // the block in 1024 x 768: the first case gives left (1024 - (399 - 24)) / 2 = 324 and top (768
  // - (145 - 17)) / 2 = 320. Halves round down, also below zero: 771 rows give -3 / 2, expected as
  // -2. A record made ready for the next block has -1 in both columns.
  const Case cases[] = {
      {"the first block of the real picture", {{24, 17, 399, 144}}, {{17, 145, 24, 399, 324, 320}, {0, 0, -1, -1, 0, 0}}},
      {"a single row", {{100, 10, 200, 10}}, {{10, 11, 100, 200, 462, 383}, {0, 0, -1, -1, 0, 0}}},
      {"a single column, wherever it is",
       {{700, 20, 700, 59}, {3, 80, 3, 80}},
       {{20, 60, 700, 700, 512, 364}, {80, 81, 3, 3, 512, 383}, {0, 0, -1, -1, 0, 0}}},
      {"ink in the first and last columns", {{0, 5, 0, 5}, {1023, 6, 1023, 6}}, {{5, 7, 0, 1023, 0, 383}, {0, 0, -1, -1, 0, 0}}},
      {"taller than the frame: 771 rows", {{50, 5, 60, 775}}, {{5, 776, 50, 60, 507, -2}, {0, 0, -1, -1, 0, 0}}},
      {"ink in the last row leaves its block uncounted",
       {{10, 3, 20, 9}, {30, 7150, 40, kLastRow}},
       {{3, 10, 10, 20, 507, 380}, {7150, 0, 30, 40, 0, 0}}},
      {"ink up to the row before the last is counted",
       {{30, 7150, 40, kLastRow - 1}},
       {{7150, kLastRow, 30, 40, 507, 379}, {0, 0, -1, -1, 0, 0}}},
      {"grey and white rows end a block; greys never widen it",
       {{10, 10, 20, 19}, {0, 20, 1023, 20, 1}, {5, 21, 30, 30}, {0, 22, 4, 22, 1}, {31, 22, 1023, 22, 85},
        {0, 31, 1023, 31, 85}, {0, 32, 1023, 32, 254}},
       {{10, 20, 10, 20, 507, 379}, {21, 31, 5, 30, 499, 379}, {0, 0, -1, -1, 0, 0}}},
      {"rows between blocks leave the next record alone; the first ink row widens it",
       {{400, 100, 410, 100}, {300, 101, 500, 102}, {900, 300, 950, 300}, {600, 301, 620, 330}},
       {{100, 103, 300, 500, 412, 382}, {300, 331, 600, 950, 337, 368}, {0, 0, -1, -1, 0, 0}}},
      {"no ink at all", {{0, 0, 1023, kLastRow, 1}}, {{0, 0, -1, -1, 0, 0}}},
  };
  for (const Case& c : cases) CheckCase(c);
}

TEST(TextBlockIndexTest, RecordsAtMost42Blocks) {
  // Fifty one-row blocks: the first 42 are recorded, the 43rd is left like a block
  // still open at the bottom, and nothing is written past the table.
  std::vector<Ink> marks;
  std::vector<TextBlock> expected;
  for (int32_t i = 0; i < 50; ++i) {
    const int32_t row = 10 + 10 * i;
    marks.push_back({i, row, 100 + i, row});
    if (i < kMaxTextBlocks) expected.push_back({row, row + 1, i, 100 + i, 462, 383});
  }
  // Record 42 comes out as {430, 0, 42, 142, 0, 0}: its first row and columns are noted, but it is
  // never closed or centred.
  expected.push_back({10 + 10 * kMaxTextBlocks, 0, kMaxTextBlocks, 100 + kMaxTextBlocks, 0, 0});
  CheckCase({"fifty blocks", marks, expected});

  // Exactly 42 blocks still close the last one and prepare the record after it.
  marks.resize(kMaxTextBlocks);
  // The count stays 42; only the record after the blocks differs, now fresh instead of open.
  expected.back() = {0, 0, -1, -1, 0, 0};
  CheckCase({"forty-two blocks", marks, expected});
}

TEST(TextBlockIndexTest, ScanTextRowMatchesThePixelByPixelRule) {
  std::mt19937 random(4);
  std::fill(TextPicture, TextPicture + kTextPictureWidth * kTextPictureHeight, kWhite);
  const int32_t row = 3000;
  int32_t* pixels = TextPicture + row * kTextPictureWidth;
  for (int trial = 0; trial < 300; ++trial) {
    // Values run from 1 to 255, so the only ink is what the next lines place, including forced
    // hits on the first and last columns.
    for (int x = 0; x < kTextPictureWidth; ++x) pixels[x] = 1 + static_cast<int32_t>(random() % 255);
    const int inkPixels = trial % 5;
    for (int k = 0; k < inkPixels; ++k) pixels[random() % kTextPictureWidth] = 0;
    if (trial % 7 == 1) pixels[0] = 0;
    if (trial % 7 == 2) pixels[kTextPictureWidth - 1] = 0;
    // Records of every kind: fresh, already wide, already narrow, never prepared.
    const TextBlock starts[] = {{0, 0, -1, -1, 0, 0}, {0, 0, 200, 800, 0, 0}, {0, 0, 512, 512, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (const TextBlock& start : starts) {
      TextBlock plain = start;
      int32_t plainResult = 0;
      for (int32_t x = 0; x < kTextPictureWidth; ++x) {
        if (pixels[x] != 0) continue;
        plainResult = 1;
        // On a fresh record the first ink pixel sets both columns: at x = 5, minColumn goes from
        // -1 to 5 and maxColumn, also -1, rises to 5. A record of zeros keeps minColumn 0, since
        // no column is below it.
        if (plain.minColumn == -1) plain.minColumn = x;
        if (x < plain.minColumn) plain.minColumn = x;
        if (x > plain.maxColumn) plain.maxColumn = x;
      }
      // The scan changes the record in place, so it is reset for each start.
      TextBlockTable[7] = start;
      const int32_t result = ScanTextRow(row, 7);
      ASSERT_EQ(result, plainResult) << "trial " << trial << ", start " << Show(start);
      // The reference began as a copy of start, so this also shows that the scan leaves the rows
      // and the position alone.
      ASSERT_TRUE(Same(TextBlockTable[7], plain))
          << "trial " << trial << ", start " << Show(start) << "\n  expected " << Show(plain) << "\n  got      "
          << Show(TextBlockTable[7]);
    }
  }
}

// The text picture of the set: 42 lines, each one block the overlay can show.
TEST(TextBlockIndexTest, TheEmbeddedTextGives42Blocks) {
  std::memset(TextBlockTable, 0, sizeof TextBlockTable);
  // Must come before the index: it decodes the real text over the marks that earlier tests
  // painted.
  PreparePictures();
  IndexTextBlocks();
  ASSERT_EQ(TextBlockCount, 42);
  EXPECT_TRUE(Same(TextBlockTable[0], TextBlock{17, 145, 24, 399, 324, 320})) << Show(TextBlockTable[0]);
  for (int32_t i = 0; i < TextBlockCount; ++i) {
    const TextBlock& b = TextBlockTable[i];
    // endRow is exclusive, so this is the number of rows: 145 - 17 = 128 for block 0.
    const int32_t height = b.endRow - b.firstRow;
    EXPECT_GE(height, 110) << "block " << i << " " << Show(b);
    EXPECT_LE(height, 130) << "block " << i << " " << Show(b);
    EXPECT_GT(b.maxColumn - b.minColumn, 100) << "block " << i << " " << Show(b);
    if (i > 0) {
      // Counts the rows without ink between two blocks, for the same reason.
      const int32_t gap = b.firstRow - TextBlockTable[i - 1].endRow;
      EXPECT_GE(gap, 40) << "gap above block " << i;
      EXPECT_LE(gap, 50) << "gap above block " << i;
    }
  }
  // Ink in the last row would leave its block open and uncounted, so the real text must end above
  // it.
  for (const int32_t row : {0, 1, kLastRow}) {
    for (int32_t x = 0; x < kTextPictureWidth; ++x) {
      ASSERT_NE(TextPicture[row * kTextPictureWidth + x], 0) << "ink in row " << row;
    }
  }
}

}  // namespace
