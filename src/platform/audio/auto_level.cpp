#include "platform/audio/auto_level.h"

#include <algorithm>
#include <cmath>

static double DbToFactor(double db) { return std::pow(10.0, db / 20.0); }

static double RmsToDb(double rms) {
  return rms > 0.0 && std::isfinite(rms) ? std::max(kAutoLevelSilenceDb, 20.0 * std::log10(rms)) : kAutoLevelSilenceDb;
}

double AutoLevelGain(double loudnessDb) {
  if (loudnessDb <= kAutoLevelFloorDb) return 1.0;
  const double full = std::clamp(kAutoLevelTargetDb - loudnessDb, kAutoLevelMinGainDb, kAutoLevelMaxGainDb);
  // Just above the floor the gain grows gradually, so that noise rising a little does not
  // jump to the full gain.
  const double share = std::min(1.0, (loudnessDb - kAutoLevelFloorDb) / kAutoLevelKneeDb);
  return DbToFactor(full * share);
}

AutoLevel StartAutoLevel() { return {kAutoLevelStartDb, AutoLevelGain(kAutoLevelStartDb)}; }

AutoLevel NextAutoLevel(const AutoLevel& level, double rms, double seconds) {
  const double heardDb = RmsToDb(rms);
  const double step = std::max(0.0, seconds);
  double loudness = level.loudnessDb;
  if (heardDb > loudness) {
    // Louder: followed at once, so that the sound that brought the rise is never raised
    // past the target (a beat after a pause would flash brighter than the music).
    loudness = heardDb;
  } else {
    // Quieter: followed at a steady pace, so the gaps between beats barely raise the gain.
    loudness = std::max(heardDb, loudness - kAutoLevelQuieterDbPerSecond * step);
  }
  return {loudness, AutoLevelGain(loudness)};
}

void ApplyAutoLevel(AutoLevel& level, float* samples, int count, double seconds) {
  level = NextAutoLevel(level, SampleRms(samples, count), seconds);
  for (int n = 0; n < count; ++n) samples[n] = static_cast<float>(samples[n] * level.gain);
}

double SampleRms(const float* samples, int count) {
  if (count <= 0) return 0.0;
  double sum = 0.0;
  for (int n = 0; n < count; ++n) sum += static_cast<double>(samples[n]) * samples[n];
  return std::sqrt(sum / count);
}
