#include "sequencer/scene_sequencer.h"

#include "common/numbers.h"
#include "common/portable_trig.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

int32_t SceneState;
uint32_t LineColour;
bool FlashFlag;
int32_t FlashPicture;
bool ClearRequest;
uint32_t RandomState = 1;

constexpr double kSoundThreshold = 0.001;        // A bin or the bass above this means the music plays
constexpr double kMiddleThreshold = 0.005;       // Bin 80 above this ends the first growing scene
constexpr double kQuietThreshold = 0.001;        // A QuietSum below this starts a flash scene
constexpr uint32_t kFirstBassColour = 0x882722;  // LineColour once the bass has begun
constexpr double kColourSwing = 49.0;            // Amplitude of the colour oscillation
constexpr double kLowCentre = 50.0;              // Centre of green and blue
constexpr double kHighCentre = 160.0;            // Centre of red
constexpr double kPickScale = 3.0517578125e-05;  // 1/32768: a random number 0..32767 as a fraction
constexpr double kPictureChoices = 9.0;          // Number of flash pictures a pick chooses from
constexpr uint32_t kRandomMultiplier = 214013;   // Multiplier of the linear congruential generator
constexpr uint32_t kRandomIncrement = 2531011;   // Increment of the linear congruential generator
constexpr int32_t kPlainDepth = 1;               // Depth the figure takes at a wrap in scenes 2, 5 and 7
constexpr int32_t kLongCycle = 8;                // Count a wrap starts from in scenes 2, 5 and 7
constexpr int32_t kDeepDepth = 2;                // Depth the figure takes at a wrap in scene 3
constexpr int32_t kShortCycle = 5;               // Count a wrap starts from in scene 3

void ResetSceneSequencer() {
  SceneState = 0;
  LineColour = kStartLineColour;
  FlashFlag = false;
  FlashPicture = 0;
  ClearRequest = false;
  RandomState = 1;
}

// The flash picture of this frame, 0..8; equal to (9 * r) / 32768 in integers.
static int32_t NewPick() {
  const double r = static_cast<double>(NextRandom());
  return TruncateToInt(r * kPickScale * kPictureChoices);
}

// Every threshold is a double and a value equal to it never triggers, so floats are
// widened before they are compared.
static bool Exceeds(double value, double threshold) { return value > threshold; }
static bool FallsBelow(double value, double threshold) { return value < threshold; }

void StepSequencer() {
  // Each case makes the scene's per-frame action, then its exit test on this frame's
  // spectrum; a scene left here is not looked at again before the next frame.
  switch (SceneState) {
    case 0:
      if (Exceeds(BassLevel, kSoundThreshold)) {
        LineColour = kFirstBassColour;
        PulseAccumulator = 0.0f;
        SceneState = 1;
      }
      break;
    case 1:
      if (Exceeds(SpectrumBuffer[kLowPulseBin], kSoundThreshold)) {
        LineColour = 0;
        ClearRequest = true;
        SceneState = 2;
      }
      break;
    case 2:
      PulseStep(kPlainDepth, kLongCycle);
      UpdateLineColour();
      if (Exceeds(SpectrumBuffer[kMiddleBin], kMiddleThreshold)) SceneState = 3;
      break;
    case 3:
      PulseStep(kDeepDepth, kShortCycle);
      UpdateLineColour();
      if (FallsBelow(QuietSum(), kQuietThreshold)) {
        FlashFlag = true;
        SceneState = 4;
      }
      break;
    case 4:
    case 6:
      // The pick of the frame that leaves is never shown: the flash ends in the same frame.
      FlashPicture = NewPick();
      if (Exceeds(BassLevel, kSoundThreshold)) {
        ClearRequest = true;
        FlashFlag = false;
        SceneState = SceneState + 1;
      }
      break;
    case 5:
      PulseStep(kPlainDepth, kLongCycle);
      UpdateLineColour();
      if (FallsBelow(QuietSum(), kQuietThreshold)) {
        FlashFlag = true;
        SceneState = 6;
      }
      break;
    case 7:
      PulseStep(kPlainDepth, kLongCycle);
      UpdateLineColour();
      break;
    default:
      break;
  }
}

double QuietSum() {
  return ((static_cast<double>(SpectrumBuffer[kTopBin]) + static_cast<double>(SpectrumBuffer[kHighBin])) +
          static_cast<double>(SpectrumBuffer[kMiddleBin])) +
         static_cast<double>(BassLevel);
}

void UpdateLineColour() {
  // A ColourPeriod of 0 makes the angle infinite or NaN; both truncations then give 0 (black).
  const double angle = static_cast<double>(ElapsedMs) / ColourPeriod;
  const double swing = kColourSwing * PortableCos(angle);
  const uint32_t low = static_cast<uint32_t>(TruncateToInt(swing + kLowCentre));
  const uint32_t high = static_cast<uint32_t>(TruncateToInt(swing + kHighCentre));
  LineColour = high << 16 | low << 8 | low;
}

uint32_t NextRandom() {
  // Unsigned arithmetic wraps modulo 2^32, as the generator needs.
  RandomState = RandomState * kRandomMultiplier + kRandomIncrement;
  return (RandomState >> 16) & 0x7FFF;
}
