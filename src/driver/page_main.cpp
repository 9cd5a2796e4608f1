// kira in the browser: the page passes its URL's choices as the command line ("--gentle",
// and "--trace=page" for ?trace=1), and the settings as kirara.txt in the program's file
// system, before the show starts.

#include <emscripten.h>

#include <cstdio>

#include "driver/command_line.h"
#include "driver/live_trace.h"
#include "driver/show_state.h"
#include "driver/startup.h"
#include "platform/audio_library.h"
#include "platform/display_kit.h"
#include "platform/program_end.h"
#include "platform/trace_rows.h"
#include "render/gentle_flashes.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

int main(int argc, char** argv) {
  const ShowArguments arguments = ParseShowArguments(argc, argv);
  if (!arguments.error.empty()) {
    // A bad value in the page's address (?rate=500): said on the page, where the show
    // would be, as well as on the console.
    std::fprintf(stderr, "kira: %s\n", arguments.error.c_str());
    DynamicError(arguments.error).Report();
    ProgramEnded(kExitUsage);
    return kExitUsage;
  }
  // ?trace=1: the rows of the trace go to the page's scripts.
  if (!arguments.trace.empty()) StartTraceRows(OfferTraceRow);
  // The page chooses the music itself, when the show starts.
  const int status = RunShowAsChosen(arguments, kMusicFile);
  // The page outlives the program: a show that ended at the top of a frame leaves its
  // music to be stopped here.
  BASS_Free();
  ProgramEnded(status);
  return status;
}

// What the page's tests read of the running show: the spectrum of its latest frame, and
// the values that its keys and the page's query change.
extern "C" {
EMSCRIPTEN_KEEPALIVE const float* kira_spectrum_bins() { return SpectrumBuffer; }
EMSCRIPTEN_KEEPALIVE int kira_overlay_option() { return OverlayOption ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double kira_colour_period() { return ColourPeriod; }
EMSCRIPTEN_KEEPALIVE int kira_pulse_gain() { return PulseGain; }
EMSCRIPTEN_KEEPALIVE int kira_gentle_option() { return GentleOption ? 1 : 0; }
}
