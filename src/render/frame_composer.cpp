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
constexpr int kPassColumns = kFrameWidth - kFirstColumn;      // Columns a pass touches per row
constexpr int kPassRows = kFrameHeight - 1;                   // Rows a pass with row step 1 touches
constexpr int kGreyLevels = 256;                              // Values of a picture pixel
constexpr int32_t kMinTextBlockFirstRow = 2;                  // The overlay reads up to two rows above a block

// Where the chosen text block shows in this frame's even rows.
struct TextOverlay {
  int32_t firstFrameRow;   // Topmost even frame row that shows text
  int32_t lastFrameRow;    // Bottommost even frame row that shows text
  int32_t rowShift;        // Text row = frame row + rowShift
  int32_t firstColumn;     // Leftmost frame column that shows text
  int32_t endColumn;       // First frame column right of the text
  int32_t columnShift;     // Text column = frame column + columnShift
};

// Every pixel of rows 0..766, columns 1..1023 becomes black.
static void ClearPass(Pixel* frame) {
  for (int row = 0; row < kPassRows; ++row) {
    std::memset(frame + row * kFrameWidth + kFirstColumn, 0, kPassColumns * sizeof(Pixel));
  }
}

// Every pixel of rows 0..766, columns 1..1023 shows the flash picture's grey.
static void FlashPass(Pixel* frame, const int32_t* picture) {
  for (int row = 0; row < kPassRows; ++row) {
    Pixel* out = frame + row * kFrameWidth + kFirstColumn;
    const int32_t* in = picture + row * kPictureWidth + kFirstColumn;
    for (int i = 0; i < kPassColumns; ++i) out[i] = PackGrey(in[i]);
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

// Works out which frame pixels show the chosen block. The walk from the bottom lowers the
// running text row s by 2 before each odd row counter y inside top < y < 768 - top, and
// counter y draws frame row y - 1 from text row s - 1; so the highest such counter yHigh
// shows text row endRow - 3 and every frame row r shows text row r + endRow - 2 - yHigh.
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

// Repaints the even rows 0..766, columns 1..1023, with the background at this frame's bass
// level and, where overlay is given, the text block's ink in LineColour.
static void BackgroundPass(Pixel* frame, const TextOverlay* overlay) {
  Pixel words[kGreyLevels];
  FillGreyWords(words);
  const Pixel ink = LineColour;

  for (int row = 0; row < kPassRows; row += 2) {
    Pixel* out = frame + row * kFrameWidth;
    const int32_t* in = BackgroundPicture + row * kPictureWidth;
    const bool text = overlay != nullptr && row >= overlay->firstFrameRow && row <= overlay->lastFrameRow;
    const int plainEnd = text ? overlay->firstColumn : kFrameWidth;
    // A background value is 0..255; the mask keeps a stray value inside the table.
    for (int x = kFirstColumn; x < plainEnd; ++x) out[x] = words[in[x] & 0xFF];
    if (!text) continue;

    const int32_t* glyphs =
        TextPicture + static_cast<ptrdiff_t>(row + overlay->rowShift) * kTextPictureWidth + overlay->columnShift;
    for (int x = overlay->firstColumn; x < overlay->endColumn; ++x) {
      out[x] = glyphs[x] <= kTextInkThreshold ? ink : words[in[x] & 0xFF];
    }
    for (int x = overlay->endColumn; x < kFrameWidth; ++x) out[x] = words[in[x] & 0xFF];
  }
}

// The block the overlay shows this frame, or null when it shows none: with no block at all,
// or a block so close to the top of the text picture that the walk would read above it.
static const TextBlock* ChooseTextBlock() {
  if (!OverlayOption || TextBlockCount <= 0) return nullptr;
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

  TextOverlay overlay;
  const bool showText = block != nullptr && PlaceTextOverlay(*block, &overlay);
  BackgroundPass(frame, showText ? &overlay : nullptr);
}
