#include "platform/audio/auto_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/audio/spectrum.h"

constexpr int kRate = 44100;                // Samples per second of the sound listened to
constexpr int kFps = 60;                    // Spectrum requests per second, as the show makes them
constexpr int kStep = kRate / kFps;         // Samples between two requests
constexpr double kSettleSeconds = 6.0;      // By then the level has followed any of the cases
constexpr double kRunSeconds = 9.0;         // Settling, then the seconds that are measured
constexpr double kBassHz = 12.0 * kRate / 2048;  // The frequency centred on the show's bass bin
constexpr double kSoundThreshold = 0.001;   // Bass level above which the show takes sound for music

// One sample of a case's sound, by its number.
using Sound = std::function<float(int64_t n)>;

static Sound BassSine(double peakDbfs) {
  const double amplitude = std::pow(10.0, peakDbfs / 20.0);
  return [amplitude](int64_t n) { return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * kBassHz * n / kRate)); };
}

// The bass sine a quarter second on, a quarter second off: a beat with silence between.
static Sound BassBeat(double peakDbfs) {
  const Sound sine = BassSine(peakDbfs);
  return [sine](int64_t n) { return (n / (kRate / 4)) % 2 == 0 ? sine(n) : 0.0f; };
}

// White noise of the given RMS, the same on every run.
static Sound Hiss(double rmsDbfs) {
  // A uniform value in -1..1 has an RMS of 1/sqrt(3).
  const double scale = std::pow(10.0, rmsDbfs / 20.0) * std::sqrt(3.0);
  return [scale](int64_t n) {
    const uint32_t x = static_cast<uint32_t>(n) * 2654435761u ^ 0x9e3779b9u;
    const uint32_t mixed = (x ^ (x >> 15)) * 2246822519u;
    return static_cast<float>(scale * ((mixed ^ (mixed >> 13)) / 2147483647.5 - 1.0));
  };
}

struct Measured {
  double lowestBass;   // The least bass level after settling
  double highestBass;  // The most bass level after settling
};

// Runs the level over the sound as the show would, one request per frame, and measures the
// bass level of the levelled spectrum after settling.
static Measured RunLevel(const Sound& sound) {
  SpectrumAnalyser analyser;
  AutoLevel level = StartAutoLevel();
  std::vector<float> window(kSpectrumWindow), bins(kSpectrumBins);
  Measured measured{1e30, 0.0};
  for (int frame = 0; frame < kRunSeconds * kFps; ++frame) {
    const int64_t end = static_cast<int64_t>(frame) * kStep + kSpectrumWindow;
    for (int i = 0; i < kSpectrumWindow; ++i) window[i] = sound(end - kSpectrumWindow + i);
    level = NextAutoLevel(level, SampleRms(window.data(), kSpectrumWindow), 1.0 / kFps);
    for (float& sample : window) sample = static_cast<float>(sample * level.gain);
    analyser.Compute(window.data(), bins.data());
    if (frame < kSettleSeconds * kFps) continue;
    const double bass = 2.0 * bins[12];
    measured.lowestBass = std::min(measured.lowestBass, bass);
    measured.highestBass = std::max(measured.highestBass, bass);
  }
  return measured;
}

static double Db(double ratio) { return 20.0 * std::log10(ratio); }

// A steady bass from faint to full scale comes out at the scale of mastered music, within
// a decibel of one another: the show reacts alike whatever the system's volume.
TEST(AutoLevel, SteadySoundIsBroughtToOneScale) {
  const double levels[] = {-40.0, -20.0, 0.0};
  std::vector<Measured> results;
  for (double dbfs : levels) results.push_back(RunLevel(BassSine(dbfs)));
  // A sine's RMS brought to the target: its peak is sqrt(2) times that, and bin 12 reads
  // half the peak, which the bass level doubles.
  const double expected = std::sqrt(2.0) * std::pow(10.0, kAutoLevelTargetDb / 20.0);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_NEAR(Db(results[i].lowestBass / expected), 0.0, 1.0) << levels[i] << " dBFS: least bass level " << results[i].lowestBass;
    EXPECT_NEAR(Db(results[i].highestBass / expected), 0.0, 1.0) << levels[i] << " dBFS: most bass level " << results[i].highestBass;
  }
}

// A beat with silent gaps: the gaps do not pump the gain up, so the beats of faint and
// loud music reach the same height, no higher than steady music, and the gaps stay silent.
TEST(AutoLevel, BeatsWithSilenceBetweenKeepTheirShape) {
  const Measured faint = RunLevel(BassBeat(-40.0));
  const Measured loud = RunLevel(BassBeat(0.0));
  EXPECT_NEAR(Db(faint.highestBass / loud.highestBass), 0.0, 3.0)
      << "beats at -40 dBFS peak at " << faint.highestBass << ", at 0 dBFS at " << loud.highestBass;
  EXPECT_GT(loud.highestBass, 0.2);
  EXPECT_EQ(faint.lowestBass, 0.0);
  // The first window of each beat is not raised past the scale of steady music, as a gain
  // still high from the pause would raise it.
  const double steady = std::sqrt(2.0) * std::pow(10.0, kAutoLevelTargetDb / 20.0);
  EXPECT_LT(Db(faint.highestBass / steady), 1.0) << "beats at -40 dBFS peak at " << faint.highestBass;
  EXPECT_LT(Db(loud.highestBass / steady), 1.0) << "beats at 0 dBFS peak at " << loud.highestBass;
}

// Silence stays silence, and background hiss alone is not raised to where the show takes it for music.
TEST(AutoLevel, SilenceAndHissStayBelowTheShowsThreshold) {
  const Measured silence = RunLevel([](int64_t) { return 0.0f; });
  EXPECT_EQ(silence.highestBass, 0.0);
  for (double hissDb : {-60.0, -70.0, -90.0}) {
    const Measured hiss = RunLevel(Hiss(hissDb));
    EXPECT_LT(hiss.highestBass, kSoundThreshold / 4) << "hiss at " << hissDb << " dBFS";
  }
}

// The level's pace: a sensible gain at first, a fall within a frame or two when loud sound
// comes, and a rise that takes a few seconds, not a minute.
TEST(AutoLevel, FallsAtOnceAndRisesWithinSeconds) {
  const AutoLevel start = StartAutoLevel();
  EXPECT_GT(start.gain, 2.0);
  EXPECT_LT(start.gain, 8.0);

  const double fullScaleRms = std::sqrt(0.5);
  AutoLevel level = start;
  for (int frame = 0; frame < 3; ++frame) level = NextAutoLevel(level, fullScaleRms, 1.0 / kFps);
  EXPECT_LT(level.gain, 1.0) << "after three frames of a full-scale sine";

  // Then the sound drops by 40 dB: the gain has risen most of the way within 5 s.
  const double faintRms = fullScaleRms / 100.0;
  const double settledGain = AutoLevelGain(20.0 * std::log10(faintRms));
  int frames = 0;
  while (level.gain < settledGain / 2.0 && frames < 60 * kFps) {
    level = NextAutoLevel(level, faintRms, 1.0 / kFps);
    ++frames;
  }
  EXPECT_LT(frames, 5 * kFps) << "frames until the gain came within 6 dB of " << settledGain;
  EXPECT_GT(frames, kFps) << "the gain rose within a second: every pause between beats would raise it";

  // Quieter sound for no time, or a value that is not a number, changes nothing it should not.
  const AutoLevel same = NextAutoLevel(level, faintRms / 1000.0, 0.0);
  EXPECT_EQ(same.gain, level.gain);
  EXPECT_TRUE(std::isfinite(NextAutoLevel(level, std::nan(""), 1.0 / kFps).gain));
}
