#pragma once
// The automatic level of listening. Captured sound follows the system's volume, but the
// show's thresholds were made for mastered music at full digital scale: the level brings
// what is heard to that scale. It follows the sound's loudness, its gain falling at once
// when the sound gets louder and rising within a few seconds when it gets quieter, and leaves sound
// below a noise floor as it is, so that silence stays silence and hiss is not raised into
// music. File playback never uses it.

constexpr double kAutoLevelTargetDb = -14.0;         // RMS, dBFS, of mastered music: where sound is brought
constexpr double kAutoLevelMaxGainDb = 32.0;         // The most the level raises the sound
constexpr double kAutoLevelMinGainDb = -12.0;        // The most it lowers sound louder than the target
constexpr double kAutoLevelFloorDb = -56.0;          // RMS below which sound is noise and is not raised
constexpr double kAutoLevelKneeDb = 6.0;             // Above the floor the gain grows to its full value over this
constexpr double kAutoLevelStartDb = -26.0;          // The loudness assumed at first: a desktop's volume at about half
constexpr double kAutoLevelQuieterDbPerSecond = 8.0; // How fast the followed loudness falls when the sound gets quieter
constexpr double kAutoLevelSilenceDb = -120.0;       // The loudness of digital silence, as followed

struct AutoLevel {
  double loudnessDb;  // The sound's loudness as followed: dBFS of its RMS
  double gain;        // The factor that brings the sound to the show's scale
};

// The level before any sound was heard.
AutoLevel StartAutoLevel();
// The level after seconds more of sound whose RMS is rms; a pure function of its inputs.
AutoLevel NextAutoLevel(const AutoLevel& level, double rms, double seconds);
// The gain, as a factor, for sound of the followed loudness.
double AutoLevelGain(double loudnessDb);
// Follows count samples heard over seconds and multiplies them by the gain that results.
void ApplyAutoLevel(AutoLevel& level, float* samples, int count, double seconds);
// The RMS of count samples (0 for none).
double SampleRms(const float* samples, int count);
