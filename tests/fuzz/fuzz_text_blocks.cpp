// Text pictures drawn from any bytes, indexed into blocks.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"

// Rows inked by the previous input, whitened again before the next one.
static std::vector<int> InkedRows;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool white = [] {
    for (int32_t& pixel : TextPicture) pixel = 255;
    return true;
  }();
  (void)white;
  for (int row : InkedRows) std::fill_n(TextPicture + row * kTextPictureWidth, kTextPictureWidth, 255);
  InkedRows.clear();

  // Each group of three bytes inks a run of one row: the row from the first two bytes,
  // column, length and ink or grey from the third.
  for (size_t i = 0; i + 2 < size && i < 3 * 4096; i += 3) {
    const int row = ((data[i] << 8) | data[i + 1]) % kTextPictureHeight;
    const int column = (data[i + 2] * 4) % kTextPictureWidth;
    const int length = 1 + data[i + 2] % 7;
    for (int x = column; x < column + length && x < kTextPictureWidth; ++x) {
      TextPicture[row * kTextPictureWidth + x] = data[i + 2] & 1 ? 0 : 40;
    }
    InkedRows.push_back(row);
  }
  IndexTextBlocks();

  if (TextBlockCount < 0 || TextBlockCount > kMaxTextBlocks) __builtin_trap();
  for (int b = 0; b < TextBlockCount; ++b) {
    const TextBlock& block = TextBlockTable[b];
    if (block.firstRow < 0 || block.endRow <= block.firstRow || block.endRow >= kTextPictureHeight) __builtin_trap();
    if (block.minColumn < 0 || block.minColumn > block.maxColumn || block.maxColumn > 1023) __builtin_trap();
    if (b > 0 && TextBlockTable[b - 1].endRow >= block.firstRow) __builtin_trap();
  }
  return 0;
}
