#pragma once
// What the trace records of each frame: the show's values as it locks the frame's
// surface, after the sequencer's step and before the composer draws.

#include <cstdint>

#include "sequencer/spectrum_bands.h"

// The SpectrumBuffer bins the show reads, lowest first.
constexpr int kTracedBins[] = {kBassBin, kLowPulseBin, kMiddleBin, kHighBin, kTopBin};
constexpr int kTracedBinCount = sizeof kTracedBins / sizeof kTracedBins[0];  // Bins per trace row

struct FrameValues {
  int64_t frame;                  // Frames composed before this one since start-up
  int32_t elapsedMs;              // ElapsedMs of the frame
  double colourPeriod;            // ColourPeriod during the sequencer step
  int32_t pulseGain;              // PulseGain
  float bins[kTracedBinCount];    // SpectrumBuffer at kTracedBins
  float bassLevel;                // BassLevel
  int32_t scene;                  // SceneState after StepSequencer
  uint32_t lineColour;            // LineColour after StepSequencer
  float pulseAccumulator;         // PulseAccumulator after StepSequencer
  int32_t figureRadius;           // FigureRadius after StepSequencer
  int32_t vertexCount;            // VertexCount after StepSequencer
  int32_t figureDepth;            // FigureDepth after StepSequencer
  bool flashFlag;                 // FlashFlag after StepSequencer
  int32_t flashPicture;           // FlashPicture after StepSequencer
  bool clearRan;                  // ClearRequest at the lock: the composer clears this frame
  bool overlay;                   // OverlayOption as the composer reads it
};

// The show's values now, for the frame numbered frame; the capture calls it at each lock.
FrameValues GatherFrameValues(int64_t frame);
