#include "render/frame_composer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"
#include "common/numbers.h"
#include "driver/show_state.h"
#include "render/polygon_figure.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"

int32_t PolygonMultiplier = 2;

// The passes touch rows 0..766 and columns 1..1023: the last row and the first column are
// never written, whatever a pass does.
constexpr int kFirstColumn = 1;                               // Leftmost column a pass touches
constexpr int kPassRows = kFrameHeight - 1;                   // Rows a pass with row step 1 touches
constexpr int kGreyLevels = 256;                              // Values of a picture pixel
constexpr int32_t kMinTextBlockFirstRow = 2;                  // The overlay reads up to two rows above a block
constexpr int kClearBandRows = 16;                            // Rows the clear writes per memset, 64 KiB

// Where the chosen text block shows in this frame's even rows.
struct TextOverlay {
  int32_t firstFrameRow;   // Topmost even frame row that shows text
  int32_t lastFrameRow;    // Bottommost even frame row that shows text
  int32_t rowShift;        // Text row = frame row + rowShift
  int32_t firstColumn;     // Leftmost frame column that shows text
  int32_t endColumn;       // First frame column right of the text
  int32_t columnShift;     // Text column = frame column + columnShift
};

void ClearPass(Pixel* frame) {
  // One memset per band of rows runs at the speed of a plain memset; it also zeroes column 0
  // of every row but the first, which is put back while the band is still in the cache.
  for (int row = 0; row < kPassRows; row += kClearBandRows) {
    const int rows = std::min(kClearBandRows, kPassRows - row);
    Pixel* band = frame + row * kFrameWidth;
    Pixel firstColumn[kClearBandRows];
    for (int i = 1; i < rows; ++i) firstColumn[i] = band[i * kFrameWidth];
    std::memset(band + kFirstColumn, 0, (rows * kFrameWidth - kFirstColumn) * sizeof(Pixel));
    for (int i = 1; i < rows; ++i) band[i * kFrameWidth] = firstColumn[i];
  }
}

// Packs a whole row of picture values into grey words; a whole row is a multiple of the
// vector width, so the compiler vectorises it without a scalar tail.
static void PackGreyRow(Pixel* __restrict out, const int32_t* __restrict in) {
#pragma GCC unroll 4
  for (int x = 0; x < kFrameWidth; ++x) out[x] = PackGrey(in[x]);
}

void FlashPass(Pixel* frame, const int32_t* picture) {
  for (int row = 0; row < kPassRows; ++row) {
    Pixel* out = frame + row * kFrameWidth;
    const Pixel firstColumn = out[0];
    PackGreyRow(out, picture + row * kPictureWidth);
    out[0] = firstColumn;
  }
}

// The grey word of every background value v at this frame's bass level:
// g = 255 - trunc(v * BassLevel), unclamped, wrapping like 32-bit arithmetic.
static void FillGreyWords(Pixel* words) {
  const double level = static_cast<double>(BassLevel);
  for (int v = 0; v < kGreyLevels; ++v) {
    const uint32_t scaled = static_cast<uint32_t>(TruncateToInt(static_cast<double>(v) * level));
    words[v] = PackGrey(static_cast<int32_t>(255u - scaled));
  }
}

// Works out which frame pixels show the chosen block. Walking up from the bottom, the running
// text row s drops by 2 before each odd row counter y inside top < y < 768 - top, and counter
// y draws frame row y - 1 from text row s - 1. So the highest such counter shows text row
// endRow - 3, and frame row r shows text row r + endRow - 2 - highCounter, in any order of rows.
// Returns false when no pixel shows text.
static bool PlaceTextOverlay(const TextBlock& block, TextOverlay* overlay) {
  int32_t highCounter = std::min<int32_t>(kFrameHeight - 1, kFrameHeight - 1 - block.top);
  if ((highCounter & 1) == 0) --highCounter;
  const int32_t lowCounter = std::max<int32_t>(1, block.top + 1);
  if (highCounter < lowCounter) return false;
  overlay->lastFrameRow = highCounter - 1;
  // The lowest odd counter inside the window.
  overlay->firstFrameRow = ((lowCounter & 1) != 0 ? lowCounter : lowCounter + 1) - 1;
  overlay->rowShift = block.endRow - 2 - highCounter;

  overlay->firstColumn = std::max<int32_t>(kFirstColumn, block.left + 1);
  overlay->endColumn = std::min<int32_t>(kFrameWidth, kFrameWidth - block.left);
  overlay->columnShift = block.minColumn - block.left;
  return overlay->firstColumn < overlay->endColumn;
}

void BackgroundPass(Pixel* frame, const TextBlock* block) {
  Pixel words[kGreyLevels];
  FillGreyWords(words);
  const Pixel ink = LineColour;
  TextOverlay placed;
  const TextOverlay* overlay = block != nullptr && PlaceTextOverlay(*block, &placed) ? &placed : nullptr;

  for (int row = 0; row < kPassRows; row += 2) {
    Pixel* out = frame + row * kFrameWidth;
    const int32_t* in = BackgroundPicture + row * kPictureWidth;
    const bool text = overlay != nullptr && row >= overlay->firstFrameRow && row <= overlay->lastFrameRow;
    const int plainEnd = text ? overlay->firstColumn : kFrameWidth;
    // A background value is 0..255; the mask keeps a stray value inside the table.
#pragma GCC unroll 8
    for (int x = kFirstColumn; x < plainEnd; ++x) out[x] = words[in[x] & 0xFF];
    if (!text) continue;

    const int32_t* glyphs = TextPicture + static_cast<ptrdiff_t>(row + overlay->rowShift) * kTextPictureWidth;
    const int32_t shift = overlay->columnShift;
    for (int x = overlay->firstColumn; x < overlay->endColumn; ++x) {
      out[x] = glyphs[x + shift] <= kTextInkThreshold ? ink : words[in[x] & 0xFF];
    }
    for (int x = overlay->endColumn; x < kFrameWidth; ++x) out[x] = words[in[x] & 0xFF];
  }
}

const TextBlock* ChooseTextBlock() {
  if (!OverlayOption || TextBlockCount <= 0) return nullptr;
  // ElapsedMs is not negative in the show; a negative one still picks a block of the table.
  int32_t b = ElapsedMs % TextBlockCount;
  if (b < 0) b += TextBlockCount;
  const TextBlock& block = TextBlockTable[b];
  if (block.firstRow < kMinTextBlockFirstRow) return nullptr;
  return &block;
}

void ComposeFrame(Pixel* frame) {
  if (ClearRequest) {
    ClearPass(frame);
    ClearRequest = false;
  }

  const TextBlock* block = ChooseTextBlock();

  if (FlashFlag) {
    FlashPass(frame, FlashPictures + static_cast<ptrdiff_t>(FlashPicture) * kPicturePixels);
    return;
  }

  const int32_t radius = FigureRadius;
  const int32_t smallRadius = radius >> 3;
  DrawFigure(0, PolygonMultiplier, radius, VertexCount, -ColourPeriod, frame, kFigureCentreX, kFigureCentreY,
             LineColour);
  DrawFigure(0, PolygonMultiplier, radius - smallRadius, VertexCount, ColourPeriod, frame, kFigureCentreX,
             kFigureCentreY, LineColour);
  DrawFigure(FigureDepth, PolygonMultiplier, smallRadius, VertexCount, -ColourPeriod, frame, kFigureCentreX,
             kFigureCentreY, LineColour);

  BackgroundPass(frame, block);
}
