#pragma once
// Draws a whole frame: the pending clear, then a flash picture, or the three figures
// over the interlaced background with the optional text overlay.

#include <cstdint>

#include "common/frame.h"
#include "render/pass_targets.h"

// ---- Process-wide values of the composer ----------------------------------------
extern int32_t PolygonMultiplier;  // The figures' point multiplier, 2; nothing changes it
// ---------------------------------------------------------------------------------

struct TextBlock;

// Draws the frame into the locked surface's pixels; called once per frame between lock and unlock.
void ComposeFrame(Pixel* frame);
// The block the overlay shows this frame, or null: overlay off, no block, or a block whose firstRow is below 2.
const TextBlock* ChooseTextBlock();
// Repaints the even rows 0..766, columns 1..1023, with the background at BassLevel and block's ink, if any.
// Cost: near one copy of those rows with AVX-512 and 0 <= BassLevel < 256; else up to a table lookup a pixel.
void BackgroundPass(Pixel* frame, const TextBlock* block);
// BackgroundPass at another bass level than BassLevel: gentle mode's eased one. Same cost.
void BackgroundPassAt(Pixel* frame, const TextBlock* block, float level);
// BackgroundPass with the loops of vectors, which this processor must run; for comparing the builds.
void BackgroundPassWith(PassVectors vectors, Pixel* frame, const TextBlock* block);
