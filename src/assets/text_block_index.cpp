#include "assets/text_block_index.h"

TextBlock TextBlockTable[kMaxTextBlocks + 1];
int32_t TextBlockCount;

void IndexTextBlocks() {}

int32_t ScanTextRow(int32_t, int32_t) { return 0; }
