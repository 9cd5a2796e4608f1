// Writes a short Ogg Vorbis file for the end-to-end tests: a tone that swells in
// beats, so that the show has a moving spectrum to follow.
//   kira_write_test_ogg PATH [SECONDS]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "ogg_fixture.h"

constexpr int kRate = 44100;         // Samples per second
constexpr double kToneHz = 258.4;    // About spectrum bin 12 at 44100 Hz
constexpr double kBeatHz = 2.0;      // Swells per second

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kira_write_test_ogg PATH [SECONDS]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  const long frames = static_cast<long>(seconds * kRate);
  std::vector<float> samples(2 * static_cast<size_t>(frames));
  for (long n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double swell = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * kBeatHz * t);
    samples[2 * n] = samples[2 * n + 1] = static_cast<float>(0.6 * swell * std::sin(2.0 * std::numbers::pi * kToneHz * t));
  }
  return WriteOggVorbis(argv[1], kRate, 2, samples) ? 0 : 1;
}
