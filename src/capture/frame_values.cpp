/*
 * Copies the show's current shared values into one record by value, so later frames cannot alter
 * it.
 */
#include "capture/frame_values.h"

#include "sequencer/scene_sequencer.h"
#include "show/show_values.h"

FrameValues GatherFrameValues(int64_t frame) {
  // Starts uninitialised: a field added to FrameValues needs its own assignment below.
  FrameValues values;
  values.frame = frame;
  values.elapsedMs = ElapsedMs;
  values.colourPeriod = ColourPeriod;
  values.pulseGain = PulseGain;
  // Slot i holds the bin numbered kTracedBins[i], not bin i.
  for (int i = 0; i < kTracedBinCount; ++i) values.bins[i] = SpectrumBuffer[kTracedBins[i]];
  values.bassLevel = BassLevel;
  values.scene = SceneState;
  values.lineColour = LineColour;
  values.pulseAccumulator = PulseAccumulator;
  values.figureRadius = FigureRadius;
  values.vertexCount = VertexCount;
  values.figureDepth = FigureDepth;
  values.flashFlag = FlashFlag;
  values.flashPicture = FlashPicture;
  values.clearRan = ClearRequest;
  values.overlay = OverlayOption;
  return values;
}
