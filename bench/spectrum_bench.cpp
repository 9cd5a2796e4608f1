// One spectrum of the music, as the platform computes it every frame, in microseconds.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/spectrum.h"

static void BM_Spectrum(benchmark::State& state) {
  SpectrumAnalyser analyser;
  // A bass tone, a chord above it and a little noise: music-like input without a file.
  std::vector<float> mono(kSpectrumWindow);
  uint32_t noise = 1;
  for (int n = 0; n < kSpectrumWindow; ++n) {
    noise = noise * 1664525u + 1013904223u;
    mono[n] = static_cast<float>(0.4 * std::sin(n * 0.0171) + 0.2 * std::sin(n * 0.131) +
                                 0.1 * std::sin(n * 0.197) + (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05);
  }
  std::vector<float> bins(kSpectrumBins);
  for (auto _ : state) {
    analyser.Compute(mono.data(), bins.data());
    benchmark::DoNotOptimize(bins.data());
  }
}
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMicrosecond);
