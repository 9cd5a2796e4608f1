#include "driver/initial_values.h"

#include <sys/stat.h>

#include <cstdlib>

#include "common/file_modes.h"
#include "common/numbers.h"
#include "driver/show_state.h"
#include "render/frame_composer.h"
#include "render/gentle_flashes.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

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
  ResetGentleFlashes();
}

// Opens the parameters file for reading. Only a regular file counts: a folder, a device
// or a FIFO of that name is no file (opening a FIFO would wait for a writer for ever),
// and the check is made again on what was opened, in case the name changed in between.
static FILE* OpenParametersFile() {
  struct stat status;
  if (stat(ParametersPath, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  FILE* file = std::fopen(ParametersPath, "r" KIRA_FOPEN_PRIVATE);
  if (file == nullptr) return nullptr;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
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
