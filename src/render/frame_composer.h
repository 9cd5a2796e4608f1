#pragma once
// Draws a whole frame: the pending clear, then a flash picture, or the three figures
// over the interlaced background with the optional text overlay.

#include <cstdint>

#include "common/frame.h"

// ---- Process-wide values of the composer ----------------------------------------
extern int32_t PolygonMultiplier;  // The figures' point multiplier, 2; nothing changes it
// ---------------------------------------------------------------------------------

constexpr int32_t kFigureCentreX = 512;  // Column of the figures' centre
constexpr int32_t kFigureCentreY = 384;  // Row of the figures' centre
constexpr int32_t kTextInkThreshold = 85;  // A text value up to this is drawn as ink

// Draws the frame into the locked surface's pixels; called once per frame between lock and unlock.
void ComposeFrame(Pixel* frame);
