#pragma once
// The frame enlarged by nearest neighbour onto a larger picture, centred between black
// bars: kira's full screen drawn on the processor (for machines whose OpenGL draws in
// software, straight into the window's own pixels) and kira-capture's --size, one
// mapping for both. Each target row is a copy of one frame row through a column table
// made once per size; a target row that shows the same frame row as the one above is
// copied from it, not scaled again.

#include <cstdint>
#include <vector>

#include "common/vector_builds.h"

// Where a frame lies on a screen, and the tables that scale it there.
struct FrameScaler {
  int sourceWidth = 0;   // The frame's size in pixels
  int sourceHeight = 0;
  int targetWidth = 0;   // The screen's size in pixels
  int targetHeight = 0;
  int left = 0;          // The scaled frame's rectangle on the screen
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<int32_t> columns;  // Frame column shown by each screen column of the rectangle
  std::vector<int32_t> rows;     // Frame row shown by each screen row of the rectangle
  // The vector build: the rectangle's first vectorColumns columns go in blocks of
  // blockLanes pixels, block b loading blockLanes frame pixels from blockStarts[b] and
  // picking them by the lanes blockLanes * b .. blockLanes * (b + 1) - 1 of blockPicks.
  PassVectors vectors = PassVectors::Plain;
  int blockLanes = 1;
  int vectorColumns = 0;
  std::vector<int32_t> blockStarts;
  std::vector<int32_t> blockPicks;
};

// The scaler of a sourceWidth x sourceHeight frame onto a targetWidth x targetHeight
// screen (all at least 1): the largest rectangle of the frame's shape, or with integer
// the largest whole multiple that fits (the frame's size when even 1x does not fit, then
// scaled down to fit), centred; vectors must run on this processor.
FrameScaler MakeFrameScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, bool integer,
                        PassVectors vectors = WidestPassVectors());
// Writes the scaled frame (rows sourceStride pixels apart) into its rectangle of the
// screen (rows targetStride pixels apart); the bars are left as they are.
void ScaleFrame(const FrameScaler& scaler, const uint32_t* source, int sourceStride, uint32_t* target,
                int targetStride);
// Blackens the whole screen, bars and rectangle: once for each new mode.
void ClearScreen(const FrameScaler& scaler, uint32_t* target, int targetStride);
