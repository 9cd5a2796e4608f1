#pragma once
// Cuts the text picture into blocks of rows that hold ink, for the text overlay.

#include <cstdint>

struct TextBlock {
  int32_t firstRow;   // First row of the block
  int32_t endRow;     // First row after the block without ink
  int32_t minColumn;  // Leftmost ink column; -1 until ink is found
  int32_t maxColumn;  // Rightmost ink column; -1 until ink is found
  int32_t left;       // (minColumn - maxColumn + 1024) >> 1: centres the ink across the frame
  int32_t top;        // (firstRow - endRow + 768) >> 1: centres the rows down the frame
};

constexpr int kMaxTextBlocks = 42;  // Blocks the table holds

// ---- Process-wide text blocks, written once at start-up --------------------------
extern TextBlock TextBlockTable[kMaxTextBlocks + 1];  // Blocks from the top, then the record being built
extern int32_t TextBlockCount;                        // Complete blocks in the table
// ---------------------------------------------------------------------------------

// Indexes the blocks of TextPicture into TextBlockTable and TextBlockCount.
void IndexTextBlocks();
// Returns 1 when row of TextPicture holds ink, widening the columns of record blockIndex; else 0.
int32_t ScanTextRow(int32_t row, int32_t blockIndex);
