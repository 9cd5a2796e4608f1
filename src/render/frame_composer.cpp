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
#include "driver/show_state.h"
#include "render/odd_row_figures.h"
#include "render/pass_targets.h"
#include "render/polygon_figure.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"

int32_t PolygonMultiplier = 2;

// The passes touch rows 0..766 and columns 1..1023: the last row and the first column are
// never written, whatever a pass does.
constexpr int kFirstColumn = 1;               // Leftmost column a pass touches
constexpr int kPassRows = kFrameHeight - 1;   // Rows a pass with row step 1 touches
constexpr int kGreyLevels = 256;              // Values of a picture pixel
constexpr int32_t kMinTextBlockFirstRow = 2;  // The overlay reads up to two rows above a block
constexpr int kClearBandRows = 16;            // Rows the clear writes per memset, 64 KiB

// Where the chosen text block shows in this frame's even rows.
struct TextOverlay {
  int32_t firstFrameRow;  // Topmost even frame row that shows text
  int32_t lastFrameRow;   // Bottommost even frame row that shows text
  int32_t rowShift;       // Text row = frame row + rowShift
  int32_t firstColumn;    // Leftmost frame column that shows text
  int32_t endColumn;      // First frame column right of the text
  int32_t columnShift;    // Text column = frame column + columnShift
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

// Pixels of one 64-byte line of the frame: the row loops work in such lines, which the compiler
// turns into whole vectors of 128, 256 or 512 bits.
constexpr int kLinePixels = 16;

// The first column from begin on whose pixel starts a 64-byte line of the frame row at row.
KIRA_INLINE int FirstLineColumn(const Pixel* row, int begin) {
  const int rowPhase = static_cast<int>(reinterpret_cast<uintptr_t>(row) / sizeof(Pixel) % kLinePixels);
  return begin + (kLinePixels - (rowPhase + begin) % kLinePixels) % kLinePixels;
}

// Runs span(x, count) over columns begin .. end - 1 of the frame row that starts at row: single
// pixels up to the first 64-byte line, whole lines, then single pixels; so no wide store splits
// a line of the frame.
template <typename Span>
KIRA_INLINE void ForEachRowPiece(const Pixel* row, int begin, int end, const Span& span) {
  const int lineBegin = std::min(FirstLineColumn(row, begin), end);
  int x = begin;
  for (; x < lineBegin; ++x) span(x, 1);
  for (; x + kLinePixels <= end; x += kLinePixels) span(x, kLinePixels);
  for (; x < end; ++x) span(x, 1);
}

KIRA_INLINE void FlashPixels(Pixel* __restrict out, const int32_t* __restrict in, int count) {
  for (int k = 0; k < count; ++k) out[k] = PackGrey(in[k]);
}

// The grey word of background value v at a bass level given by its scale (see FindGreyScale).
// A background value is 0..255; the mask takes a stray value to the same word as the table does.
KIRA_INLINE Pixel ScaledGrey(int32_t v, uint32_t scale) {
  return PackGrey(static_cast<int32_t>(255u - ((static_cast<uint32_t>(v) & 0xFFu) * scale >> 16)));
}

KIRA_INLINE void ScaledGreyPixels(Pixel* __restrict out, const int32_t* __restrict in, int count, uint32_t scale) {
  for (int k = 0; k < count; ++k) out[k] = ScaledGrey(in[k], scale);
}

KIRA_INLINE void InkPixels(Pixel* __restrict out, const int32_t* __restrict glyphs, int count, Pixel ink) {
  for (int k = 0; k < count; ++k) out[k] = glyphs[k] <= kTextInkThreshold ? ink : out[k];
}

KIRA_INLINE void FlashRows(Pixel* frame, const int32_t* picture) {
  for (int row = 0; row < kPassRows; ++row) {
    Pixel* out = frame + row * kFrameWidth;
    const int32_t* in = picture + row * kPictureWidth;
    ForEachRowPiece(out, kFirstColumn, kFrameWidth,
                    [&](int x, int count) KIRA_ALWAYS_INLINE { FlashPixels(out + x, in + x, count); });
  }
}

// What a background pass needs besides the frame: the bass level as a scale or as a table of
// words, the ink colour and where the text shows, if it does.
struct BackgroundPlan {
  bool scaled;                 // The scale gives every word; else the table does
  uint32_t scale;              // See FindGreyScale
  const Pixel* words;          // The word of every background value 0..255
  Pixel ink;                   // Colour of text ink
  const TextOverlay* overlay;  // Where the text shows, or null
};

// The text row that frame row row shows, or null; indexed from its start, so that no pointer is
// formed before the text picture.
KIRA_INLINE const int32_t* GlyphRow(const TextOverlay* overlay, int row) {
  if (overlay == nullptr || row < overlay->firstFrameRow || row > overlay->lastFrameRow) return nullptr;
  return TextPicture + static_cast<ptrdiff_t>(row + overlay->rowShift) * kTextPictureWidth;
}

// Frame rows ahead of the pass whose text is fetched early. A frame shows a different block
// than the one before, so its text rows come from far memory, each a short run of lines that
// the processor's own prefetch does not see coming in time.
constexpr int kGlyphRowsAhead = 4;

// Asks for the lines of glyphs, a text row or null, that the overlay's window reads.
KIRA_INLINE void PrefetchGlyphs(const int32_t* glyphs, const TextOverlay* overlay) {
  if (glyphs == nullptr) return;
  const int32_t* first = glyphs + (overlay->firstColumn + overlay->columnShift);
  const int32_t* end = glyphs + (overlay->endColumn + overlay->columnShift);
  for (const int32_t* line = first; line < end; line += kLinePixels) __builtin_prefetch(line);
  __builtin_prefetch(end - 1);
}

// Draws the ink of glyphs, the text row that frame row out shows, over its window.
KIRA_INLINE void InkRow(Pixel* out, const int32_t* glyphs, const BackgroundPlan& plan) {
  const int32_t shift = plan.overlay->columnShift;
  const Pixel ink = plan.ink;
  ForEachRowPiece(out, plan.overlay->firstColumn, plan.overlay->endColumn,
                  [&](int x, int count) KIRA_ALWAYS_INLINE { InkPixels(out + x, glyphs + (x + shift), count, ink); });
}

// ScaledRow(out, in, plan, glyphs) writes columns 1..1023 of one row with the scaled grey words
// and the ink of glyphs, the row's text row or null.
template <typename ScaledRow>
KIRA_INLINE void BackgroundRows(Pixel* frame, const BackgroundPlan& plan, const ScaledRow& scaledRow) {
  for (int row = 0; row < kPassRows; row += 2) {
    Pixel* out = frame + row * kFrameWidth;
    const int32_t* in = BackgroundPicture + row * kPictureWidth;
    const int32_t* glyphs = GlyphRow(plan.overlay, row);
    PrefetchGlyphs(GlyphRow(plan.overlay, row + kGlyphRowsAhead), plan.overlay);
    if (plan.scaled) {
      scaledRow(out, in, plan, glyphs);
      continue;
    }
    // A background value is 0..255; the mask keeps a stray value inside the table.
#pragma GCC unroll 8
    for (int x = kFirstColumn; x < kFrameWidth; ++x) out[x] = plan.words[in[x] & 0xFF];
    if (glyphs != nullptr) InkRow(out, glyphs, plan);
  }
}

// A background row of scaled grey words, then its text, if any, in a second sweep.
KIRA_INLINE void ScaledGreyRow(Pixel* out, const int32_t* in, const BackgroundPlan& plan, const int32_t* glyphs) {
  const uint32_t scale = plan.scale;
  ForEachRowPiece(out, kFirstColumn, kFrameWidth,
                  [&](int x, int count) KIRA_ALWAYS_INLINE { ScaledGreyPixels(out + x, in + x, count, scale); });
  if (glyphs != nullptr) InkRow(out, glyphs, plan);
}

// The same loops built for the baseline processor and for AVX2, whose wider vectors the
// compiler finds on its own; AVX-512, below, has its hottest steps written out.
static void FlashRowsPlain(Pixel* frame, const int32_t* picture) { FlashRows(frame, picture); }
static void BackgroundRowsPlain(Pixel* frame, const BackgroundPlan& plan) {
  BackgroundRows(frame, plan, ScaledGreyRow);
}
#if KIRA_WIDE_PASS_VECTORS
KIRA_TARGET("avx2") static void FlashRowsAvx2(Pixel* frame, const int32_t* picture) { FlashRows(frame, picture); }
KIRA_TARGET("avx2") static void BackgroundRowsAvx2(Pixel* frame, const BackgroundPlan& plan) {
  BackgroundRows(frame, plan, ScaledGreyRow);
}

// The byte shuffle that copies the low byte of every 32-bit lane into the lane's three colour
// bytes and clears its top byte (a shuffle index with the top bit set gives 0): the word of a
// grey g in 0..255.
KIRA_TARGET(KIRA_AVX512) KIRA_INLINE __m512i SpreadLowBytes() {
  const int32_t a = static_cast<int32_t>(0x80000000u), b = a | 0x040404, c = a | 0x080808, d = a | 0x0C0C0C;
  return _mm512_setr_epi32(a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d);
}

// Sixteen flash words in AVX-512. A picture value is 0..255, and then its word is its low byte
// copied into the three colour bytes: one byte shuffle, which brings the pass to the speed of a
// copy, where the compiler's two shifts and an or cost a third more. A line holding any other
// value takes the shifts.
KIRA_TARGET(KIRA_AVX512)
KIRA_INLINE void FlashLineAvx512(Pixel* out, const int32_t* in, __m512i spread, __m512i aboveByte) {
  const __m512i v = _mm512_loadu_si512(in);
  if (_mm512_test_epi32_mask(v, aboveByte) == 0) {
    _mm512_storeu_si512(out, _mm512_shuffle_epi8(v, spread));
  } else {
    FlashPixels(out, in, kLinePixels);
  }
}

// FlashRows in AVX-512, in 64-byte lines of the frame. The pixels before the first line and after
// the last are written as one unaligned line each, some of them twice with the same word.
KIRA_TARGET(KIRA_AVX512) static void FlashRowsAvx512(Pixel* frame, const int32_t* picture) {
  const __m512i spread = SpreadLowBytes();
  const __m512i aboveByte = _mm512_set1_epi32(static_cast<int32_t>(0xFFFFFF00u));
  for (int row = 0; row < kPassRows; ++row) {
    Pixel* out = frame + row * kFrameWidth;
    const int32_t* in = picture + row * kPictureWidth;
    int x = FirstLineColumn(out, kFirstColumn);
    if (x != kFirstColumn) FlashLineAvx512(out + kFirstColumn, in + kFirstColumn, spread, aboveByte);
    for (; x + kLinePixels <= kFrameWidth; x += kLinePixels) FlashLineAvx512(out + x, in + x, spread, aboveByte);
    if (x != kFrameWidth) {
      const int last = kFrameWidth - kLinePixels;
      FlashLineAvx512(out + last, in + last, spread, aboveByte);
    }
  }
}

// What the AVX-512 grey lines of one frame keep in registers.
struct GreyLanes {
  __m512i valueMask;   // 0xFF in every lane: the byte of a background value
  __m512i whole;       // scale >> 16 in every lane
  __m512i fraction;    // scale & 0xFFFF in every lane
  __m512i white;       // 255 in every lane
  __m512i spread;      // Byte shuffle copying the low byte of each lane into its three colour bytes
  __m512i upperBytes;  // 0xFFFFFF00 in every lane
  __m512i inkLimit;    // kTextInkThreshold in every lane
  __m512i ink;         // The ink colour in every lane
};

// How large the scale of a frame is, which decides how its grey words are packed.
enum class ScaleRange {
  BelowOne,  // Below 65536: g = 255 - t lies in 1..255
  BelowTwo,  // Below 131072: t = v + ((v * (scale & 0xFFFF)) >> 16), and g lies in -254..255
  Any,       // Up to 256 * 65536
};

// The grey words of sixteen background values in AVX-512. The compiler makes the scale's product a 32-bit
// multiplication, the slowest step of the pass; here it is two 16-bit ones. In each lane v sits in the low half and the
// high half is 0, so the low halves give v * (scale >> 16) + ((v * (scale & 0xFFFF)) >> 16), which is (v * scale) >> 16
// exactly, as v <= 255 and a found scale is at most 256 * 65536; the high halves stay 0. A g in 0..255 packs as its low
// byte copied into the three colour bytes, one byte shuffle; a g in -256..-1 as the same with all ones above the low
// byte, which are g's own upper bytes.
template <ScaleRange kRange>
KIRA_TARGET(KIRA_AVX512)
KIRA_INLINE __m512i GreyWordsAvx512(__m512i values, const GreyLanes& lanes) {
  const __m512i v = _mm512_and_si512(values, lanes.valueMask);
  const __m512i fraction = _mm512_mulhi_epu16(v, lanes.fraction);
  if (kRange == ScaleRange::BelowOne) return _mm512_shuffle_epi8(_mm512_sub_epi32(lanes.white, fraction), lanes.spread);
  if (kRange == ScaleRange::BelowTwo) {
    const __m512i g = _mm512_sub_epi32(lanes.white, _mm512_add_epi16(v, fraction));
    // Shuffled low byte | (g & upper bytes).
    return _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(g, lanes.spread), g, lanes.upperBytes, 0xF8);
  }
  const __m512i g = _mm512_sub_epi32(lanes.white, _mm512_add_epi16(_mm512_mullo_epi16(v, lanes.whole), fraction));
  // The shifts take an all-lanes mask: GCC 12 warns falsely about the unmasked forms.
  const __mmask16 all = 0xFFFF;
  return _mm512_or_si512(_mm512_or_si512(_mm512_maskz_slli_epi32(all, g, 16), _mm512_maskz_slli_epi32(all, g, 8)), g);
}

// Sixteen words of a background row from column x on, of which the lanes of part are written;
// the others are not read either. kText: text (x + shift) of glyphs that is ink shows in the ink
// colour instead.
template <ScaleRange kRange, bool kText>
KIRA_TARGET(KIRA_AVX512)
KIRA_INLINE __m512i BackgroundWordsAvx512(const int32_t* in, int x, __mmask16 part, const int32_t* glyphs,
                                          int32_t shift, const GreyLanes& lanes) {
  const __m512i words = GreyWordsAvx512<kRange>(_mm512_maskz_loadu_epi32(part, in + x), lanes);
  if (!kText) return words;
  const __m512i text = _mm512_maskz_loadu_epi32(part, glyphs + (x + shift));
  return _mm512_mask_mov_epi32(words, _mm512_cmple_epi32_mask(text, lanes.inkLimit), lanes.ink);
}

// Columns begin .. end - 1 of one background row in AVX-512, in 64-byte lines of the frame. The
// pixels before the first line and after the last are written as one unaligned line each, which
// writes some pixels twice with the same word; a span shorter than a line is one masked line.
// kText: the span lies in the text window.
template <ScaleRange kRange, bool kText>
KIRA_TARGET(KIRA_AVX512)
KIRA_INLINE void GreySpanAvx512(Pixel* out, const int32_t* in, int begin, int end, const int32_t* glyphs, int32_t shift,
                                const GreyLanes& lanes) {
  constexpr __mmask16 kWholeLine = 0xFFFF;  // Every lane of a line
  const int length = end - begin;
  if (length <= 0) return;
  if (length < kLinePixels) {
    const __mmask16 part = static_cast<__mmask16>((1u << length) - 1);
    _mm512_mask_storeu_epi32(out + begin, part,
                             BackgroundWordsAvx512<kRange, kText>(in, begin, part, glyphs, shift, lanes));
    return;
  }
  int x = FirstLineColumn(out, begin);
  if (x != begin) {
    _mm512_storeu_si512(out + begin, BackgroundWordsAvx512<kRange, kText>(in, begin, kWholeLine, glyphs, shift, lanes));
  }
  for (; x + kLinePixels <= end; x += kLinePixels) {
    _mm512_store_si512(out + x, BackgroundWordsAvx512<kRange, kText>(in, x, kWholeLine, glyphs, shift, lanes));
  }
  if (x != end) {
    const int last = end - kLinePixels;
    _mm512_storeu_si512(out + last, BackgroundWordsAvx512<kRange, kText>(in, last, kWholeLine, glyphs, shift, lanes));
  }
}

// A whole background row in AVX-512, its text drawn in the same sweep.
template <ScaleRange kRange>
KIRA_TARGET(KIRA_AVX512)
KIRA_INLINE void GreyRowAvx512(Pixel* out, const int32_t* in, const int32_t* glyphs, const BackgroundPlan& plan,
                               const GreyLanes& lanes) {
  if (glyphs == nullptr) {
    GreySpanAvx512<kRange, false>(out, in, kFirstColumn, kFrameWidth, nullptr, 0, lanes);
    return;
  }
  const TextOverlay& overlay = *plan.overlay;
  GreySpanAvx512<kRange, false>(out, in, kFirstColumn, overlay.firstColumn, nullptr, 0, lanes);
  GreySpanAvx512<kRange, true>(out, in, overlay.firstColumn, overlay.endColumn, glyphs, overlay.columnShift, lanes);
  GreySpanAvx512<kRange, false>(out, in, overlay.endColumn, kFrameWidth, nullptr, 0, lanes);
}

KIRA_TARGET(KIRA_AVX512)
static void ScaledGreyRowAvx512(Pixel* out, const int32_t* in, const BackgroundPlan& plan, const int32_t* glyphs) {
  const GreyLanes lanes{_mm512_set1_epi32(0xFF),
                        _mm512_set1_epi32(static_cast<int32_t>(plan.scale >> 16)),
                        _mm512_set1_epi32(static_cast<int32_t>(plan.scale & 0xFFFF)),
                        _mm512_set1_epi32(255),
                        SpreadLowBytes(),
                        _mm512_set1_epi32(static_cast<int32_t>(0xFFFFFF00u)),
                        _mm512_set1_epi32(kTextInkThreshold),
                        _mm512_set1_epi32(static_cast<int32_t>(plan.ink))};
  if (plan.scale < 65536) {
    GreyRowAvx512<ScaleRange::BelowOne>(out, in, glyphs, plan, lanes);
  } else if (plan.scale < 2 * 65536) {
    GreyRowAvx512<ScaleRange::BelowTwo>(out, in, glyphs, plan, lanes);
  } else {
    GreyRowAvx512<ScaleRange::Any>(out, in, glyphs, plan, lanes);
  }
}

KIRA_TARGET(KIRA_AVX512)
static void BackgroundRowsAvx512(Pixel* frame, const BackgroundPlan& plan) {
  BackgroundRows(frame, plan, ScaledGreyRowAvx512);
}
#endif

bool RunsPassVectors(PassVectors vectors) {
  switch (vectors) {
    case PassVectors::Plain:
      return true;
#if KIRA_WIDE_PASS_VECTORS
    case PassVectors::Avx2:
      return __builtin_cpu_supports("avx2");
    case PassVectors::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
#endif
    default:
      return false;
  }
}

PassVectors WidestPassVectors() {
  static const PassVectors widest = RunsPassVectors(PassVectors::Avx512) ? PassVectors::Avx512
                                    : RunsPassVectors(PassVectors::Avx2) ? PassVectors::Avx2
                                                                         : PassVectors::Plain;
  return widest;
}

void FlashPassWith(PassVectors vectors, Pixel* frame, const int32_t* picture) {
  switch (vectors) {
#if KIRA_WIDE_PASS_VECTORS
    case PassVectors::Avx2:
      FlashRowsAvx2(frame, picture);
      return;
    case PassVectors::Avx512:
      FlashRowsAvx512(frame, picture);
      return;
#endif
    default:
      FlashRowsPlain(frame, picture);
      return;
  }
}

void FlashPass(Pixel* frame, const int32_t* picture) { FlashPassWith(WidestPassVectors(), frame, picture); }

// The grey word of every background value v at this frame's bass level:
// g = 255 - trunc(v * BassLevel), unclamped, wrapping like 32-bit arithmetic.
static void FillGreyWords(Pixel* words) {
  const double level = static_cast<double>(BassLevel);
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
static bool FindGreyScale(const Pixel* words, uint32_t* scale) {
  const double level = static_cast<double>(BassLevel);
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

void BackgroundPassWith(PassVectors vectors, Pixel* frame, const TextBlock* block) {
  Pixel words[kGreyLevels];
  FillGreyWords(words);
  BackgroundPlan plan{};
  plan.scaled = FindGreyScale(words, &plan.scale);
  plan.words = words;
  plan.ink = LineColour;
  TextOverlay placed;
  plan.overlay = block != nullptr && PlaceTextOverlay(*block, &placed) ? &placed : nullptr;
  switch (vectors) {
#if KIRA_WIDE_PASS_VECTORS
    case PassVectors::Avx2:
      BackgroundRowsAvx2(frame, plan);
      return;
    case PassVectors::Avx512:
      BackgroundRowsAvx512(frame, plan);
      return;
#endif
    default:
      BackgroundRowsPlain(frame, plan);
      return;
  }
}

void BackgroundPass(Pixel* frame, const TextBlock* block) { BackgroundPassWith(WidestPassVectors(), frame, block); }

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
    FlashPass(frame, FlashPictures + static_cast<ptrdiff_t>(FlashPicture) * kPicturePixels);
    return;
  }

  DrawFigures(frame);
  BackgroundPass(frame, block);
}
