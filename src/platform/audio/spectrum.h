#pragma once
// The spectrum the show reads every frame: 1024 magnitudes of a Hann-windowed
// 2048-point real FFT of the music's mono mix, bin k = 2 * |X[k]| / 2048, so a
// full-scale sine centred on a bin reads 0.5 there and silence reads 0.

#include <memory>

#include "platform/audio_library.h"

constexpr int kSpectrumWindow = 2048;  // Samples analysed per spectrum

class SpectrumAnalyser {
 public:
  // Plans the FFT once; costs a few milliseconds.
  SpectrumAnalyser();
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  // Turns kSpectrumWindow mono samples, oldest first, into kSpectrumBins magnitudes.
  void Compute(const float* mono, float* bins);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Mixes frames of interleaved samples of channels channels into mono by their mean.
void MixToMono(const float* interleaved, int channels, long frames, float* mono);
