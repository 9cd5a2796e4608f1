#pragma once
// The frame's pixel loops, one table of them per build (see pass_targets.h): what the composer
// and the odd-row figures run over every pixel. The composer decides what a frame shows; these
// loops only write it, at the speed of the memory.

#include <cstdint>

#include "common/frame.h"
#include "common/numbers.h"
#include "render/frame_layout.h"
#include "render/odd_row_figures.h"
#include "render/pass_targets.h"

// Where the chosen text block shows in this frame's even rows.
struct TextOverlay {
  int32_t firstFrameRow;  // Topmost even frame row that shows text
  int32_t lastFrameRow;   // Bottommost even frame row that shows text
  int32_t rowShift;       // Text row = frame row + rowShift
  int32_t firstColumn;    // Leftmost frame column that shows text
  int32_t endColumn;      // First frame column right of the text
  int32_t columnShift;    // Text column = frame column + columnShift
};

// What a background pass needs besides the frame: the bass level as a scale or as a table of
// words, the ink colour and where the text shows, if it does.
struct BackgroundPlan {
  bool scaled;                 // The scale gives every word; else the table does
  uint32_t scale;              // See FindGreyScale
  const Pixel* words;          // The word of every background value 0..255
  Pixel ink;                   // Colour of text ink
  const TextOverlay* overlay;  // Where the text shows, or null
};

// The grey word of background value v at a bass level given by its scale (see FindGreyScale).
// A background value is 0..255; the mask takes a stray value to the same word as the table does.
inline Pixel ScaledGrey(int32_t v, uint32_t scale) {
  return PackGrey(static_cast<int32_t>(255u - ((static_cast<uint32_t>(v) & 0xFFu) * scale >> 16)));
}


// Rows of the odd-row figures' bits, OddRowFigures::kRowStride words each.
using FigureBitRows = uint64_t (*)[OddRowFigures::kRowStride];

// The loops of one build.
struct PassLoops {
  // Blackens rows 0..766, columns 1..1023.
  void (*clear)(Pixel* frame);
  // Fills rows 0..766, columns 1..1023, with the grey words of picture.
  void (*flash)(Pixel* frame, const int32_t* picture);
  // Repaints the even rows 0..766, columns 1..1023, as plan says.
  void (*background)(Pixel* frame, const BackgroundPlan& plan);
  // Ors rows first, first + step, .. below end of a stamp (OddRowFigures::kStampRowWords words a
  // row) into rows of bits targetStride words apart, row y going to row y >> rowShift, step being
  // 1 << rowShift, shifted left by shift bits across words.
  void (*stamp)(const uint64_t* source, int first, int end, uint64_t* target, int targetStride, int rowShift,
                int shift);
  // Paints colour on the pixels of the odd frame rows firstIndex * 2 + 1 .. lastIndex * 2 + 1 whose
  // bits are set in words firstWord..lastWord of rows, and clears those bits.
  void (*paint)(FigureBitRows rows, int firstIndex, int lastIndex, int firstWord, int lastWord, Pixel* frame,
                Pixel colour);
};

// The loops of vectors, which this processor must run.
const PassLoops& PassLoopsOf(PassVectors vectors);

// The passes that only run a loop, with the widest loops this processor runs; for the composer
// and gentle mode.
// Blackens rows 0..766, columns 1..1023. Cost: about one memset of the frame.
void ClearPass(Pixel* frame);
// Fills rows 0..766, columns 1..1023 with the grey words of picture. Cost: about one copy of the frame.
void FlashPass(Pixel* frame, const int32_t* picture);
// FlashPass with the loops of vectors, which this processor must run; for comparing the builds.
void FlashPassWith(PassVectors vectors, Pixel* frame, const int32_t* picture);
