#pragma once
// Where the frame's parts lie, for the composer that decides them and the pass loops that
// write them.

#include <cstdint>

#include "common/frame.h"

// The passes touch rows 0..766 and columns 1..1023: the last row and the first column are
// never written, whatever a pass does.
constexpr int kFirstColumn = 1;              // Leftmost column a pass touches
constexpr int kPassRows = kFrameHeight - 1;  // Rows a pass with row step 1 touches

constexpr int32_t kFigureCentreX = 512;    // Column of the figures' centre
constexpr int32_t kFigureCentreY = 384;    // Row of the figures' centre
constexpr int32_t kTextInkThreshold = 85;  // A text value up to this is drawn as ink
