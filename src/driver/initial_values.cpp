#include "driver/initial_values.h"

#include <sys/stat.h>

#include <cstdlib>

#include "common/numbers.h"
#include "driver/show_state.h"
#include "render/frame_composer.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"

void SetInitialValues(bool diagnostics) {
  FullscreenOption = true;
  SoundOption = true;
  LoopOption = false;
  OverlayOption = false;
  DiagnosticSwitch = diagnostics;
  DiagnosticLog = nullptr;
  MusicStream = 0;
  TimelineStart = 0;
  ElapsedMs = 0;
  ResetSceneSequencer();
  ResetSpectrumBands();
  PolygonMultiplier = 2;
}

// Opens the parameters file for reading; a folder of that name counts as no file.
static FILE* OpenParametersFile() {
  FILE* file = std::fopen(ParametersPath, "re");
  if (file == nullptr) return nullptr;
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

void ReadParameters() {
  int periodSteps = kDefaultParameter;
  int gain = kDefaultParameter;
  if (FILE* file = OpenParametersFile()) {
    // A byte the file does not supply keeps the buffer's 'a' (97).
    signed char bytes[2] = {0x61, 0x61};
    if (std::fread(bytes, 1, sizeof bytes, file) < sizeof bytes) std::clearerr(file);
    std::fclose(file);
    periodSteps = 2 * std::abs(static_cast<int>(bytes[0]));
    gain = 2 * std::abs(static_cast<int>(bytes[1]));
  }
  ColourPeriod = static_cast<double>(periodSteps) * kPi;
  PulseGain = gain;
}
