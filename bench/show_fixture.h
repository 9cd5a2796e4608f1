#pragma once
// What the benchmarks of the show's passes share: the real pictures and text blocks,
// prepared once per run, and a frame laid out like the display's surface.

#include <cstddef>
#include <vector>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"
#include "common/frame.h"
#include "common/numbers.h"
#include "driver/initial_values.h"
#include "show/show_values.h"

// Decodes the embedded pictures and indexes the text blocks, once per run.
inline void PrepareShowOnce() {
  static const bool prepared = [] {
    SetInitialValues(false);
    ColourPeriod = 200 * kPi;
    PreparePictures();
    IndexTextBlocks();
    return true;
  }();
  (void)prepared;
}

// A frame like the display's surface (a plain vector of pixels), already paged in.
inline std::vector<Pixel> MakeFrame() { return std::vector<Pixel>(kFramePixels, 0x00404040u); }
