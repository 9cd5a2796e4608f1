#include "platform/audio/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

// kSpectrumWindow samples of a sine centred on bin, with the given amplitude and phase.
static std::vector<float> SineOnBin(int bin, double amplitude, double phase) {
  std::vector<float> samples(kSpectrumWindow);
  for (int n = 0; n < kSpectrumWindow; ++n) {
    samples[n] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * bin * n / kSpectrumWindow + phase));
  }
  return samples;
}

constexpr double kRelativeTolerance = 1e-4;  // What single-precision input and FFT need, with margin

struct SineCase {
  int bin;
  double amplitude;
  double phase;
};

static void ExpectReading(SpectrumAnalyser& analyser, const SineCase& sine) {
  std::vector<float> bins(kSpectrumBins, -1.0f);
  analyser.Compute(SineOnBin(sine.bin, sine.amplitude, sine.phase).data(), bins.data());
  // Exact in real arithmetic; the single-precision input and FFT keep it to about 1e-6, so
  // a slightly different window or scale (a Hamming window, a 1 % gain) fails.
  const double expected = 0.5 * sine.amplitude;
  EXPECT_NEAR(bins[sine.bin], expected, kRelativeTolerance * expected)
      << "bin " << sine.bin << " amplitude " << sine.amplitude << " phase " << sine.phase << ": read " << bins[sine.bin]
      << ", expected " << expected;
  // The Hann window spreads a centred sine over its two neighbours only, at half height.
  EXPECT_NEAR(bins[sine.bin + 1], expected / 2, kRelativeTolerance * expected) << "bin " << sine.bin + 1;
  EXPECT_NEAR(bins[sine.bin - 1], expected / 2, kRelativeTolerance * expected) << "bin " << sine.bin - 1;
  EXPECT_LT(bins[sine.bin + 3], 1e-4 * sine.amplitude + 1e-6) << "bin " << sine.bin + 3;
}

// The bins the show reads, at amplitudes from faint to louder than full scale.
TEST(SpectrumAnalyser, CentredSineReadsHalfItsAmplitude) {
  SpectrumAnalyser analyser;
  const SineCase cases[] = {
      {12, 1.0, 0.0},  {12, 0.25, 1.0}, {12, 0.002, 0.3}, {20, 1.0, 0.5},  {20, 0.1, 2.0},   {80, 0.5, 0.0},
      {80, 0.01, 1.5}, {180, 1.0, 2.5}, {180, 0.3, 0.7},  {393, 1.0, 0.0}, {393, 0.05, 3.0}, {393, 2.0, 0.2},
  };
  for (const SineCase& sine : cases) ExpectReading(analyser, sine);
}

TEST(SpectrumAnalyser, SilenceReadsZero) {
  SpectrumAnalyser analyser;
  std::vector<float> silence(kSpectrumWindow, 0.0f);
  std::vector<float> bins(kSpectrumBins, -1.0f);
  analyser.Compute(silence.data(), bins.data());
  for (int k = 0; k < kSpectrumBins; ++k) ASSERT_EQ(bins[k], 0.0f) << "bin " << k;
}

TEST(MixToMono, LeftOnlyReadsHalfOfBothChannels) {
  const std::vector<float> sine = SineOnBin(80, 0.8, 0.0);
  std::vector<float> leftOnly(2 * kSpectrumWindow, 0.0f), both(2 * kSpectrumWindow);
  for (int n = 0; n < kSpectrumWindow; ++n) {
    leftOnly[2 * n] = sine[n];
    both[2 * n] = both[2 * n + 1] = sine[n];
  }
  SpectrumAnalyser analyser;
  std::vector<float> mono(kSpectrumWindow), leftBins(kSpectrumBins), bothBins(kSpectrumBins);
  MixToMono(leftOnly.data(), 2, kSpectrumWindow, mono.data());
  analyser.Compute(mono.data(), leftBins.data());
  MixToMono(both.data(), 2, kSpectrumWindow, mono.data());
  analyser.Compute(mono.data(), bothBins.data());
  EXPECT_NEAR(leftBins[80], 0.5 * bothBins[80], 1e-5);
  EXPECT_NEAR(bothBins[80], 0.4, 0.4 * kRelativeTolerance);
}

TEST(MixToMono, TakesTheMeanOfAnyChannelCount) {
  const float frames[] = {1.0f, 2.0f, 3.0f, -6.0f, 0.0f, 0.0f};
  float mono[2];
  MixToMono(frames, 3, 2, mono);
  EXPECT_FLOAT_EQ(mono[0], 2.0f);
  EXPECT_FLOAT_EQ(mono[1], -2.0f);
  MixToMono(frames, 1, 2, mono);
  EXPECT_FLOAT_EQ(mono[1], 2.0f);
}
