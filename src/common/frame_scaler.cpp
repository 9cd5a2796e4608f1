#include "common/frame_scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/vector_targets.h"

constexpr int kAvx2Lanes = 8;     // Pixels of one AVX2 vector
constexpr int kAvx512Lanes = 16;  // Pixels of one AVX-512 vector

// Source index of each of count target pixels: the source pixel under the target pixel's
// centre, the one before where the centre falls on a border between two, as ImageMagick's
// -sample takes it too.
static std::vector<int32_t> NearestTable(int sourceCount, int count) {
  std::vector<int32_t> table(count);
  for (int i = 0; i < count; ++i) {
    table[i] = static_cast<int32_t>(((2 * int64_t{i} + 1) * sourceCount - 1) / (2 * int64_t{count}));
  }
  return table;
}

// Pixels of one vector of the build; 1 for the plain loop.
static int LanesOf(PassVectors vectors) {
  switch (vectors) {
    case PassVectors::Avx2:
      return kAvx2Lanes;
    case PassVectors::Avx512:
      return kAvx512Lanes;
    default:
      return 1;
  }
}

// Fills the scaler's blocks: each block of lanes screen columns shows frame columns within
// one load of lanes pixels that stays inside the frame row. Enlarging gives every block;
// shrinking, the blocks stop where one would need more, and the plain loop does the rest.
static void MakeBlocks(FrameScaler& scaler) {
  const int lanes = scaler.blockLanes;
  if (lanes == 1 || scaler.sourceWidth < lanes) return;
  for (int first = 0; first + lanes <= scaler.width; first += lanes) {
    const int32_t start = std::min(scaler.columns[first], scaler.sourceWidth - lanes);
    if (scaler.columns[first + lanes - 1] - start >= lanes) break;
    scaler.blockStarts.push_back(start);
    for (int lane = 0; lane < lanes; ++lane) scaler.blockPicks.push_back(scaler.columns[first + lane] - start);
    scaler.vectorColumns = first + lanes;
  }
}

FrameScaler MakeFrameScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, bool integer,
                        PassVectors vectors) {
  FrameScaler scaler;
  scaler.sourceWidth = sourceWidth;
  scaler.sourceHeight = sourceHeight;
  scaler.targetWidth = targetWidth;
  scaler.targetHeight = targetHeight;
  const int multiple = std::min(targetWidth / sourceWidth, targetHeight / sourceHeight);
  if (integer && multiple >= 1) {
    scaler.width = sourceWidth * multiple;
    scaler.height = sourceHeight * multiple;
  } else if (int64_t{targetWidth} * sourceHeight >= int64_t{targetHeight} * sourceWidth) {
    // A screen wider than the frame: bars left and right.
    scaler.height = targetHeight;
    scaler.width = std::max(1, static_cast<int>(int64_t{targetHeight} * sourceWidth / sourceHeight));
  } else {
    scaler.width = targetWidth;
    scaler.height = std::max(1, static_cast<int>(int64_t{targetWidth} * sourceHeight / sourceWidth));
  }
  scaler.left = (targetWidth - scaler.width) / 2;
  scaler.top = (targetHeight - scaler.height) / 2;
  scaler.columns = NearestTable(sourceWidth, scaler.width);
  scaler.rows = NearestTable(sourceHeight, scaler.height);
  scaler.vectors = vectors;
  scaler.blockLanes = LanesOf(vectors);
  MakeBlocks(scaler);
  return scaler;
}

// One screen row of the rectangle from the frame row in, pixel by pixel from the column
// table, after the first done columns.
static void ScaleRowPlain(const FrameScaler& scaler, const uint32_t* in, uint32_t* out, int done = 0) {
  const int32_t* columns = scaler.columns.data();
  for (int x = done; x < scaler.width; ++x) out[x] = in[columns[x]];
}

#if KIRA_WIDE_PASS_VECTORS
// ScaleRowPlain in AVX2: one load, one lane permutation and one store per eight pixels.
KIRA_TARGET("avx2") static void ScaleRowAvx2(const FrameScaler& scaler, const uint32_t* in, uint32_t* out) {
  const int32_t* starts = scaler.blockStarts.data();
  const int32_t* picks = scaler.blockPicks.data();
  for (int x = 0; x < scaler.vectorColumns; x += kAvx2Lanes, ++starts, picks += kAvx2Lanes) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + *starts));
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permutevar8x32_epi32(pixels, lanes));
  }
  ScaleRowPlain(scaler, in, out, scaler.vectorColumns);
}

// ScaleRowPlain in AVX-512, sixteen pixels a step.
KIRA_TARGET(KIRA_AVX512) static void ScaleRowAvx512(const FrameScaler& scaler, const uint32_t* in, uint32_t* out) {
  const int32_t* starts = scaler.blockStarts.data();
  const int32_t* picks = scaler.blockPicks.data();
  for (int x = 0; x < scaler.vectorColumns; x += kAvx512Lanes, ++starts, picks += kAvx512Lanes) {
    const __m512i pixels = _mm512_loadu_si512(in + *starts);
    const __m512i lanes = _mm512_loadu_si512(picks);
    // The zero-masking form with every lane kept: the plain one trips GCC 12's
    // maybe-uninitialized warning inside its own header.
    _mm512_storeu_si512(out + x, _mm512_maskz_permutexvar_epi32(0xFFFF, lanes, pixels));
  }
  ScaleRowPlain(scaler, in, out, scaler.vectorColumns);
}
#endif

template <typename ScaleRow>
static void ScaleRows(const FrameScaler& scaler, const uint32_t* source, int sourceStride, uint32_t* target,
                      int targetStride, const ScaleRow& scaleRow) {
  uint32_t* out = target + static_cast<std::ptrdiff_t>(scaler.top) * targetStride + scaler.left;
  const size_t rowBytes = static_cast<size_t>(scaler.width) * sizeof(uint32_t);
  for (int y = 0; y < scaler.height; ++y, out += targetStride) {
    if (y > 0 && scaler.rows[y] == scaler.rows[y - 1]) {
      std::memcpy(out, out - targetStride, rowBytes);
    } else {
      scaleRow(scaler, source + static_cast<std::ptrdiff_t>(scaler.rows[y]) * sourceStride, out);
    }
  }
}

void ScaleFrame(const FrameScaler& scaler, const uint32_t* source, int sourceStride, uint32_t* target,
                int targetStride) {
  switch (scaler.vectors) {
#if KIRA_WIDE_PASS_VECTORS
    case PassVectors::Avx2:
      ScaleRows(scaler, source, sourceStride, target, targetStride, ScaleRowAvx2);
      return;
    case PassVectors::Avx512:
      ScaleRows(scaler, source, sourceStride, target, targetStride, ScaleRowAvx512);
      return;
#endif
    default:
      ScaleRows(scaler, source, sourceStride, target, targetStride,
                [](const FrameScaler& s, const uint32_t* in, uint32_t* out) { ScaleRowPlain(s, in, out); });
  }
}

void ClearScreen(const FrameScaler& scaler, uint32_t* target, int targetStride) {
  for (int y = 0; y < scaler.targetHeight; ++y) {
    std::memset(target + static_cast<std::ptrdiff_t>(y) * targetStride, 0,
                static_cast<size_t>(scaler.targetWidth) * sizeof(uint32_t));
  }
}
