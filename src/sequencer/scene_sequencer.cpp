#include "sequencer/scene_sequencer.h"

int32_t SceneState;
uint32_t LineColour;
bool FlashFlag;
int32_t FlashPicture;
bool ClearRequest;
uint32_t RandomState = 1;

void ResetSceneSequencer() {
  SceneState = 0;
  LineColour = kStartLineColour;
  FlashFlag = false;
  FlashPicture = 0;
  ClearRequest = false;
  RandomState = 1;
}

void StepSequencer() {}

double QuietSum() { return 0.0; }

void UpdateLineColour() {}

uint32_t NextRandom() { return 0; }
