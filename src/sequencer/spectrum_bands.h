#pragma once
// The music's spectrum, the bass level derived from it, and the pulse accumulator
// that grows the figure with the music and takes points away at each snap.

#include <cstdint>

#include "platform/audio_library.h"

// ---- Process-wide values of the spectrum and the pulse -------------------------
extern float SpectrumBuffer[kSpectrumBins];  // The music's spectrum, lowest bin first; written only by the spectrum request
extern float BassLevel;             // SpectrumBuffer[12] + SpectrumBuffer[12], set every frame
extern float PulseAccumulator;      // Growing pulse energy, 0..350 after each update
extern int32_t PulseGain;           // Weight of the two pulse bins, from the parameters file; never negative
extern int32_t FigureRadius;        // Radius of the main figure: PulseAccumulator truncated, 0..350
extern int32_t VertexCount;         // Point-count parameter of the figures, 3 or more
extern int32_t FigureDepth;         // Recursion depth of the small third figure
// ---------------------------------------------------------------------------------

constexpr int kBassBin = 12;          // Bin read as the bass level
constexpr int kLowPulseBin = 20;      // Lower bin of the pulse, and scene 1's exit test
constexpr int kMiddleBin = 80;        // Scene 2's exit test and the quiet sum
constexpr int kHighBin = 180;         // Quiet sum
constexpr int kTopBin = 393;          // Quiet sum, and upper bin of the pulse
constexpr double kPulseSnap = 350.0;  // A pulse sum above this snaps the accumulator to 0

// Sets the spectrum and pulse values to their start-up values (PulseGain is left alone).
void ResetSpectrumBands();
// Sets BassLevel from the current SpectrumBuffer; the frame loop calls it after the spectrum request.
void DeriveBassLevel();
// Adds the two pulse bins times PulseGain to PulseAccumulator; snaps and counts down VertexCount above 350.
void AccumulatePulse(int32_t depth, int32_t resetCount);
// AccumulatePulse, then FigureRadius = PulseAccumulator truncated; the sequencer's pulse step.
void PulseStep(int32_t depth, int32_t resetCount);
