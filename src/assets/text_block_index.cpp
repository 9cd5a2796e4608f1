#include "assets/text_block_index.h"

#include "assets/picture_set.h"
#include "common/frame.h"

TextBlock TextBlockTable[kMaxTextBlocks + 1];
int32_t TextBlockCount;

constexpr int32_t kInk = 0;  // Only a pixel of exactly this value is ink; greys are not

// Ends a block at row and sets the offsets that centre it in the frame.
static void CloseBlock(TextBlock& block, int32_t row) {
  block.endRow = row;
  block.left = (block.minColumn - block.maxColumn + kFrameWidth) >> 1;
  block.top = (block.firstRow - block.endRow + kFrameHeight) >> 1;
}

void IndexTextBlocks() {
  TextBlockTable[0].minColumn = -1;
  TextBlockTable[0].maxColumn = -1;
  int32_t count = 0;
  bool inBlock = false;
  for (int32_t row = 0; row < kTextPictureHeight; ++row) {
    const int32_t hasInk = ScanTextRow(row, count);
    if (!inBlock && hasInk) {
      TextBlockTable[count].firstRow = row;
      inBlock = true;
    } else if (inBlock && !hasInk) {
      // The table holds 42 blocks and the record after them. A block beyond those is
      // left like a block still open at the bottom: recorded no further, not counted.
      if (count == kMaxTextBlocks) break;
      CloseBlock(TextBlockTable[count], row);
      ++count;
      TextBlockTable[count].minColumn = -1;
      TextBlockTable[count].maxColumn = -1;
      inBlock = false;
    }
  }
  TextBlockCount = count;
}

int32_t ScanTextRow(int32_t row, int32_t blockIndex) {
  const int32_t* pixels = TextPicture + row * kTextPictureWidth;
  // Only the outermost ink pixels of the row can widen the columns.
  int32_t first = 0;
  while (first < kTextPictureWidth && pixels[first] != kInk) ++first;
  if (first == kTextPictureWidth) return 0;
  int32_t last = kTextPictureWidth - 1;
  while (pixels[last] != kInk) --last;

  TextBlock& block = TextBlockTable[blockIndex];
  if (block.minColumn == -1 || first < block.minColumn) block.minColumn = first;
  if (last > block.maxColumn) block.maxColumn = last;
  return 1;
}
