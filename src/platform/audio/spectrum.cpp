#include "platform/audio/spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

#include "common/portable_trig.h"

// FFTW's planner is not thread-safe; executing a plan is.
static std::mutex PlannerLock;

struct SpectrumAnalyser::Impl {
  float* input = nullptr;           // kSpectrumWindow windowed samples
  fftwf_complex* output = nullptr;  // kSpectrumWindow / 2 + 1 coefficients
  fftwf_plan plan = nullptr;
  float window[kSpectrumWindow];    // Hann weights
};

SpectrumAnalyser::SpectrumAnalyser() : impl_(std::make_unique<Impl>()) {
  std::lock_guard<std::mutex> lock(PlannerLock);
  impl_->input = fftwf_alloc_real(kSpectrumWindow);
  impl_->output = fftwf_alloc_complex(kSpectrumWindow / 2 + 1);
  // Scalar codelets only: with vector ones the plan, and so the sums' order and the last
  // bits of every bin, would depend on the processor the show runs on and on the build
  // (x86 AVX, a WebAssembly or Windows FFTW). Scalar, every platform computes the same bits.
  impl_->plan = fftwf_plan_dft_r2c_1d(kSpectrumWindow, impl_->input, impl_->output, FFTW_ESTIMATE | FFTW_NO_SIMD);
  for (int n = 0; n < kSpectrumWindow; ++n) {
    impl_->window[n] = static_cast<float>(0.5 - 0.5 * PortableCos(2.0 * std::numbers::pi * n / kSpectrumWindow));
  }
}

SpectrumAnalyser::~SpectrumAnalyser() {
  std::lock_guard<std::mutex> lock(PlannerLock);
  fftwf_destroy_plan(impl_->plan);
  fftwf_free(impl_->output);
  fftwf_free(impl_->input);
}

void SpectrumAnalyser::Compute(const float* mono, float* bins) {
  for (int n = 0; n < kSpectrumWindow; ++n) impl_->input[n] = mono[n] * impl_->window[n];
  fftwf_execute(impl_->plan);
  constexpr double kScale = 2.0 / kSpectrumWindow;  // A full-scale sine centred on a bin reads 0.5
  for (int k = 0; k < kSpectrumBins; ++k) {
    const double re = impl_->output[k][0];
    const double im = impl_->output[k][1];
    bins[k] = static_cast<float>(kScale * std::sqrt(re * re + im * im));
  }
}

void MixToMono(const float* interleaved, int channels, long frames, float* mono) {
  for (long frame = 0; frame < frames; ++frame) {
    double sum = 0.0;
    for (int channel = 0; channel < channels; ++channel) sum += interleaved[frame * channels + channel];
    mono[frame] = static_cast<float>(sum / channels);
  }
}
