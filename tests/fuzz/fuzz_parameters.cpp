// Any parameters file.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "driver/initial_values.h"
#include "driver/show_state.h"
#include "sequencer/spectrum_bands.h"
#include "show/show_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process and entered at once, so the relative file name lands there and each
  // input overwrites the one before.
  static const std::filesystem::path folder = [] {
    char pattern[] = "/tmp/kira-fuzz-parameters-XXXXXX";
    const std::filesystem::path made = mkdtemp(pattern);
    std::filesystem::current_path(made);
    return made;
  }();
  FILE* file = std::fopen(kParametersFile, "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  ReadParameters();
  const double steps = ColourPeriod / 3.141592653589793;
  // Written as a negated range so that a NaN, which fails both comparisons, traps as well.
  if (!(steps >= 0.0 && steps <= 256.0)) __builtin_trap();
  // Whatever the file holds, the gain must come out even and within 0 to 256.
  if (PulseGain < 0 || PulseGain > 256 || PulseGain % 2 != 0) __builtin_trap();
  return 0;
}
