#include "sequencer/spectrum_bands.h"

#include "common/numbers.h"

float SpectrumBuffer[kSpectrumBins];
float BassLevel;
float PulseAccumulator;
int32_t PulseGain;
int32_t FigureRadius;
int32_t VertexCount;
int32_t FigureDepth;

constexpr int32_t kStartVertexCount = 7;   // VertexCount at start-up
constexpr int32_t kStartFigureDepth = 1;   // FigureDepth at start-up
constexpr int32_t kLowestVertexCount = 3;  // A count below this wraps to the scene's reset count

void ResetSpectrumBands() {
  for (float& bin : SpectrumBuffer) bin = 0.0f;
  BassLevel = 0.0f;
  PulseAccumulator = 0.0f;
  FigureRadius = 0;
  VertexCount = kStartVertexCount;
  FigureDepth = kStartFigureDepth;
}

void DeriveBassLevel() { BassLevel = SpectrumBuffer[kBassBin] + SpectrumBuffer[kBassBin]; }

void AccumulatePulse(int32_t depth, int32_t resetCount) {
  // Everything is widened before the first operation and the two bins are added first;
  // the stored value is rounded to float, but the snap looks at the unrounded sum, so a
  // sum just above 350 snaps even though it would be stored as exactly 350.
  const double bins = static_cast<double>(SpectrumBuffer[kLowPulseBin]) + static_cast<double>(SpectrumBuffer[kTopBin]);
  const double sum = bins * static_cast<double>(PulseGain) + static_cast<double>(PulseAccumulator);
  PulseAccumulator = static_cast<float>(sum);
  if (sum > kPulseSnap) {
    PulseAccumulator = 0.0f;
    VertexCount = VertexCount - 1;
    if (VertexCount < kLowestVertexCount) {
      VertexCount = resetCount;
      FigureDepth = depth;
    }
  }
}

void PulseStep(int32_t depth, int32_t resetCount) {
  AccumulatePulse(depth, resetCount);
  FigureRadius = TruncateToInt(PulseAccumulator);
}
