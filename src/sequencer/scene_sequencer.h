#pragma once
// The state machine of eight scenes that follows the music: it sets the line colour,
// the flash and clear requests and, through the pulse, the figure's values.

#include <cstdint>

// ---- Process-wide values of the scene sequencer ---------------------------------
extern int32_t SceneState;    // Active scene, 0..7; a restart sets it back to 0
extern uint32_t LineColour;   // Colour of the figure's lines and of the text ink, 0x00RRGGBB
extern bool FlashFlag;        // While set, the composer shows FlashPictures[FlashPicture] instead of the figure
extern int32_t FlashPicture;  // Which flash picture a flash shows, 0..8
extern bool ClearRequest;     // Set here; the composer clears the next frame and resets it
extern uint32_t RandomState;  // State of NextRandom; starts at 1 and is never reseeded
// ---------------------------------------------------------------------------------

constexpr uint32_t kStartLineColour = 0x550000;  // LineColour at start-up

// Sets the sequencer's values to their start-up values, the random state included.
void ResetSceneSequencer();
// One step of the scene state machine; the frame loop calls it once per frame.
void StepSequencer();
// ((bin 393 + bin 180) + bin 80) + BassLevel, in double precision: how loud the music is.
double QuietSum();
// Sets LineColour from the colour oscillation at ElapsedMs / ColourPeriod.
void UpdateLineColour();
// The next number 0..32767 of the show's linear congruential generator.
uint32_t NextRandom();
