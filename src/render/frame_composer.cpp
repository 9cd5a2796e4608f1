#include "render/frame_composer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"
#include "common/numbers.h"
#include "render/frame_layout.h"
#include "render/gentle_flashes.h"
#include "render/odd_row_figures.h"
#include "render/pass_loops.h"
#include "render/polygon_figure.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

int32_t PolygonMultiplier = 2;

constexpr int kGreyLevels = 256;              // Values of a picture pixel
constexpr int32_t kMinTextBlockFirstRow = 2;  // The overlay reads up to two rows above a block

// The grey word of every background value v at this frame's bass level:
// g = 255 - trunc(v * BassLevel), unclamped, wrapping like 32-bit arithmetic.
static void FillGreyWords(Pixel* words, float bassLevel) {
  const double level = static_cast<double>(bassLevel);
  for (int v = 0; v < kGreyLevels; ++v) {
    const uint32_t scaled = static_cast<uint32_t>(TruncateToInt(static_cast<double>(v) * level));
    words[v] = PackGrey(static_cast<int32_t>(255u - scaled));
  }
}

// Finds the scale s with (v * s) >> 16 == trunc(v * BassLevel) for every background value v, so
// that a word costs a multiplication and a shift, and checks every word it gives against words.
// For 0 <= BassLevel < 256 one always exists: the truncations fix the level between two
// neighbouring fractions with denominators up to 255, at least 1 / (255 * 254) apart, so the
// scales that work, 65536 times that gap, form a run of more than one integer around
// 65536 * BassLevel; its floor, or the next integer up, is one of them. Other levels (negative,
// huge, not finite) keep the table.
static bool FindGreyScale(const Pixel* words, float bassLevel, uint32_t* scale) {
  const double level = static_cast<double>(bassLevel);
  if (!(level >= 0.0 && level < 256.0)) return false;
  // Exact: a float times a power of two.
  const uint32_t below = static_cast<uint32_t>(level * 65536.0);
  for (uint32_t candidate : {below, below + 1}) {
    int v = 0;
    while (v < kGreyLevels && ScaledGrey(v, candidate) == words[v]) ++v;
    if (v == kGreyLevels) {
      *scale = candidate;
      return true;
    }
  }
  return false;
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

static void BackgroundPassAtWith(PassVectors vectors, Pixel* frame, const TextBlock* block, float level) {
  Pixel words[kGreyLevels];
  FillGreyWords(words, level);
  BackgroundPlan plan{};
  plan.scaled = FindGreyScale(words, level, &plan.scale);
  plan.words = words;
  plan.ink = LineColour;
  TextOverlay placed;
  plan.overlay = block != nullptr && PlaceTextOverlay(*block, &placed) ? &placed : nullptr;
  PassLoopsOf(vectors).background(frame, plan);
}

void BackgroundPassWith(PassVectors vectors, Pixel* frame, const TextBlock* block) {
  BackgroundPassAtWith(vectors, frame, block, BassLevel);
}

void BackgroundPass(Pixel* frame, const TextBlock* block) { BackgroundPassWith(WidestPassVectors(), frame, block); }

void BackgroundPassAt(Pixel* frame, const TextBlock* block, float level) {
  BackgroundPassAtWith(WidestPassVectors(), frame, block, level);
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

// Draws the three figures of a frame, all in LineColour around the frame's centre: the whole
// star, a smaller one turning the other way, and the small self-similar one. When they lie inside
// the frame only their odd rows are drawn, which are all that the background pass leaves of them
// (see OddRowFigures); else DrawFigure draws them whole.
static void DrawFigures(Pixel* frame) {
  const int32_t radius = FigureRadius;
  const int32_t smallRadius = radius >> 3;
  const FigureArgs figures[] = {
      {0, PolygonMultiplier, radius, VertexCount, -ColourPeriod, kFigureCentreX, kFigureCentreY},
      {0, PolygonMultiplier, radius - smallRadius, VertexCount, ColourPeriod, kFigureCentreX, kFigureCentreY},
      {FigureDepth, PolygonMultiplier, smallRadius, VertexCount, -ColourPeriod, kFigureCentreX, kFigureCentreY}};
  if (std::all_of(std::begin(figures), std::end(figures), OddRowFigures::Fits)) {
    static OddRowFigures oddRows;
    oddRows.Draw(frame, LineColour, figures);
    return;
  }
  for (const FigureArgs& f : figures) {
    DrawFigure(f.depth, f.multiplier, f.radius, f.count, f.angleDivisor, frame, f.centreX, f.centreY, LineColour);
  }
}

void ComposeFrame(Pixel* frame) {
  if (ClearRequest) {
    ClearPass(frame);
    ClearRequest = false;
  }

  const TextBlock* block = ChooseTextBlock();

  if (FlashFlag) {
    if (GentleOption) {
      GentleFlashPass(frame);
    } else {
      FlashPass(frame, FlashPictures + static_cast<ptrdiff_t>(FlashPicture) * kPicturePixels);
    }
    return;
  }

  DrawFigures(frame);
  if (GentleOption) {
    BackgroundPassAt(frame, block, GentleBackgroundLevel());
  } else {
    BackgroundPass(frame, block);
  }
}
