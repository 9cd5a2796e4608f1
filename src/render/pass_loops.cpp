#include "render/pass_loops.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "assets/picture_set.h"
#include "common/vector_targets.h"
#include "render/frame_layout.h"

// File-local helpers of the loops, always inlined so that each build compiles them for its own
// instruction set.
#define KIRA_INLINE static inline __attribute__((always_inline))
#define KIRA_ALWAYS_INLINE __attribute__((always_inline))

constexpr int kClearBandRows = 16;  // Rows the clear writes per memset, 64 KiB

// The clear is a memset, as fast in every build.
static void ClearRows(Pixel* frame) {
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

// ---- The composer's loops ------------------------------------------------------------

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

#if KIRA_WIDE_PASS_VECTORS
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

// ---- The odd-row figures' loops --------------------------------------------------------

// Sets the pixels of a line of the frame whose bits are set.
KIRA_INLINE void PaintLine(Pixel* out, uint32_t bits, Pixel colour) {
  for (int k = 0; k < kLinePixels; ++k) {
    if ((bits >> k & 1u) != 0) out[k] = colour;
  }
}

// Bit l: line l of a row of bits, words firstWord..lastWord, has a bit set.
KIRA_INLINE uint64_t LinesToPaint(const uint64_t* row, int firstWord, int lastWord) {
  constexpr uint64_t kLowBits = 0x7FFF7FFF7FFF7FFFu;  // All bits of each line's 16 but the top
  constexpr uint64_t kTopBits = 0x8000800080008000u;  // The top bit of each line's 16
  uint64_t lines = 0;
  for (int w = firstWord; w <= lastWord; ++w) {
    // The top bit of each 16 is set where the line has any bit set.
    const uint64_t any = (((row[w] & kLowBits) + kLowBits) | row[w]) & kTopBits;
    const uint64_t packed = (any >> 15 & 1) | (any >> 30 & 2) | (any >> 45 & 4) | (any >> 60 & 8);
    lines |= packed << (w * 4);
  }
  return lines;
}

// Paints the covered pixels of the odd frame rows firstIndex * 2 + 1 .. lastIndex * 2 + 1, words
// firstWord..lastWord of their bits, and clears those bits. The lines to paint are found from a
// mask of the row's lines that have any bit set, so that the loop has one exit a row to
// mispredict rather than a guess a line.
template <int kStride>
KIRA_INLINE void PaintRows(uint64_t (*rows)[kStride], int firstIndex, int lastIndex, int firstWord, int lastWord,
                           Pixel* frame, Pixel colour) {
  const auto rowPixels = [&](int index) { return frame + static_cast<ptrdiff_t>(index * 2 + 1) * kFrameWidth; };
  for (int index = firstIndex; index <= lastIndex; ++index) {
    Pixel* out = rowPixels(index);
    uint64_t* row = rows[index];
    for (uint64_t lines = LinesToPaint(row, firstWord, lastWord); lines != 0; lines &= lines - 1) {
      const int line = std::countr_zero(lines);
      const uint32_t lineBits = static_cast<uint32_t>(row[line / 4] >> (line % 4 * kLinePixels)) & 0xFFFFu;
      PaintLine(out + line * kLinePixels, lineBits, colour);
    }
    for (int w = firstWord; w <= lastWord; ++w) row[w] = 0;
  }
}


// Ors rows first, first + step, .. below end of a stamp into rows of bits, shifted left by
// shift bits across words: stamp row y goes to target row y >> rowShift, step being
// 1 << rowShift. Source word w - 1 gives its top bits to target word w, which word 0 of a stamp
// row, always 0, makes true for the first word too.
KIRA_INLINE void StampRows(const uint64_t* __restrict source, int first, int end, uint64_t* __restrict target,
                           int targetStride, int rowShift, int shift) {
  constexpr int kSpan = OddRowFigures::kStampSpan;
  for (int y = first; y < end; y += 1 << rowShift) {
    const uint64_t* from = source + static_cast<ptrdiff_t>(y) * OddRowFigures::kStampRowWords;
    uint64_t* to = target + static_cast<ptrdiff_t>(y >> rowShift) * targetStride;
    for (int w = 0; w < kSpan; ++w) to[w] |= from[w + 1] << shift | from[w] >> 1 >> (63 - shift);
  }
}

// ---- The builds --------------------------------------------------------------------------
// The plain build and AVX2, whose wider vectors the compiler finds on its own in the same
// loops; AVX-512 has its hottest steps written out above.

static void FlashRowsPlain(Pixel* frame, const int32_t* picture) { FlashRows(frame, picture); }
static void BackgroundRowsPlain(Pixel* frame, const BackgroundPlan& plan) { BackgroundRows(frame, plan, ScaledGreyRow); }
static void StampRowsPlain(const uint64_t* source, int first, int end, uint64_t* target, int targetStride,
                           int rowShift, int shift) {
  StampRows(source, first, end, target, targetStride, rowShift, shift);
}
static void PaintRowsPlain(FigureBitRows rows, int firstIndex, int lastIndex, int firstWord, int lastWord,
                           Pixel* frame, Pixel colour) {
  PaintRows(rows, firstIndex, lastIndex, firstWord, lastWord, frame, colour);
}
static constexpr PassLoops kPlainLoops{ClearRows, FlashRowsPlain, BackgroundRowsPlain, StampRowsPlain, PaintRowsPlain};

#if KIRA_WIDE_PASS_VECTORS
KIRA_TARGET("avx2") static void FlashRowsAvx2(Pixel* frame, const int32_t* picture) { FlashRows(frame, picture); }
KIRA_TARGET("avx2") static void BackgroundRowsAvx2(Pixel* frame, const BackgroundPlan& plan) {
  BackgroundRows(frame, plan, ScaledGreyRow);
}
KIRA_TARGET("avx2")
static void StampRowsAvx2(const uint64_t* source, int first, int end, uint64_t* target, int targetStride,
                          int rowShift, int shift) {
  StampRows(source, first, end, target, targetStride, rowShift, shift);
}
KIRA_TARGET("avx2")
static void PaintRowsAvx2(FigureBitRows rows, int firstIndex, int lastIndex, int firstWord, int lastWord,
                          Pixel* frame, Pixel colour) {
  PaintRows(rows, firstIndex, lastIndex, firstWord, lastWord, frame, colour);
}
static constexpr PassLoops kAvx2Loops{ClearRows, FlashRowsAvx2, BackgroundRowsAvx2, StampRowsAvx2, PaintRowsAvx2};

KIRA_TARGET(KIRA_AVX512)
static void StampRowsAvx512(const uint64_t* source, int first, int end, uint64_t* target, int targetStride,
                            int rowShift, int shift) {
  StampRows(source, first, end, target, targetStride, rowShift, shift);
}
KIRA_TARGET(KIRA_AVX512)
static void PaintRowsAvx512(FigureBitRows rows, int firstIndex, int lastIndex, int firstWord, int lastWord,
                            Pixel* frame, Pixel colour) {
  PaintRows(rows, firstIndex, lastIndex, firstWord, lastWord, frame, colour);
}
static constexpr PassLoops kAvx512Loops{ClearRows, FlashRowsAvx512, BackgroundRowsAvx512, StampRowsAvx512,
                                        PaintRowsAvx512};
#endif

const PassLoops& PassLoopsOf(PassVectors vectors) {
  switch (vectors) {
#if KIRA_WIDE_PASS_VECTORS
    case PassVectors::Avx2:
      return kAvx2Loops;
    case PassVectors::Avx512:
      return kAvx512Loops;
#endif
    default:
      return kPlainLoops;
  }
}

void ClearPass(Pixel* frame) { PassLoopsOf(WidestPassVectors()).clear(frame); }

void FlashPassWith(PassVectors vectors, Pixel* frame, const int32_t* picture) {
  PassLoopsOf(vectors).flash(frame, picture);
}

void FlashPass(Pixel* frame, const int32_t* picture) { FlashPassWith(WidestPassVectors(), frame, picture); }
