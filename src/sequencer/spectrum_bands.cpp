#include "sequencer/spectrum_bands.h"

float SpectrumBuffer[1024];
float BassLevel;
float PulseAccumulator;
int32_t PulseGain;
int32_t FigureRadius;
int32_t VertexCount;
int32_t FigureDepth;

void ResetSpectrumBands() {
  for (float& bin : SpectrumBuffer) bin = 0.0f;
  BassLevel = 0.0f;
  PulseAccumulator = 0.0f;
  FigureRadius = 0;
  VertexCount = 7;
  FigureDepth = 1;
}

void DeriveBassLevel() {}

void AccumulatePulse(int32_t, int32_t) {}

void PulseStep(int32_t, int32_t) {}
