// make_demo_track: writes the show's demo music, a 256-second piece of electronic music
// in A minor at 120 beats per minute, synthesised here and encoded as Ogg Vorbis.
//
//   make_demo_track OUTPUT.ogg
//
// The show follows five bins of the music's spectrum (Hann-windowed 2048-point FFT at
// 44.1 kHz, 21.53 Hz apart), so the arrangement is written around them:
//   bin 12 (~258 Hz)   C4, the one tone of every chord: held by the pads and struck on
//                      every offbeat by a stab in phase with them, so the bass level, and
//                      with it the eye in the background, swells between the kicks and
//                      falls at each kick, which ducks the pads
//   bin 20 (~431 Hz)   the pads' A4 only, kept soft: it grows the figure
//   bin 80 (~1.72 kHz) the crash's bell partial first, then the clap, arpeggio and lead
//   bin 180, bin 393   the hats and the crash
// Scene by scene: silence but for a high swell until 1 s; the bass and kick alone
// (scene 1) until the pads and stabs bring in A4 at 5 s (scene 2); the crash, clap and
// arpeggio at 21 s (scene 3); two breaks at 60 s and 122 s where only pure high tones go
// on, so every watched bin falls to near silence (scenes 4 and 6); the bass returning
// after three seconds ends each break (scenes 5 and 7).
//
// Everything is deterministic: a fixed noise seed, a fixed Ogg stream serial number and
// no clock or environment input, so the same build makes the same bytes.


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "tools/ogg_vorbis_writer.h"

constexpr int kRate = 44100;                  // Samples per second
constexpr double kTrackSeconds = 256.0;       // Length of the piece; the show lasts 250 s
constexpr double kBeat = 0.5;                 // Seconds per beat at 120 beats per minute
constexpr double kBar = 4 * kBeat;            // Seconds per 4/4 bar
constexpr double kSongStart = 1.0;            // The first downbeat; before it only the swell plays
constexpr int kOggSerial = 0x6b697261;        // Fixed stream serial number ("kira")
constexpr float kVorbisQuality = 0.5f;        // About 160 kbit/s
constexpr double kMasterGain = 0.85;          // Level of the mix before the soft limiter
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---- Time and pitch ----------------------------------------------------------------

// Seconds at the start of bar (1-based) plus beats.
static double At(int bar, double beats = 0.0) { return kSongStart + (bar - 1) * kBar + beats * kBeat; }

static double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

static int64_t SampleAt(double seconds) { return static_cast<int64_t>(std::llround(seconds * kRate)); }

// ---- Arrangement ---------------------------------------------------------------------

constexpr int kBreakOneBar = 30;   // Break 1 runs from beat 2 of this bar to the next bar's end
constexpr int kBreakTwoBar = 61;   // Break 2, likewise
constexpr int kLastBar = 127;      // The outro ends with this bar
constexpr double kBassHighest = 225.0;  // Hz: the bass's top harmonic stays off bin 12, where it would beat with the stabs
constexpr int kPedal = 60;              // C4, the one tone of every chord, on bin 12: the stabs and the pads hold it
constexpr double kStabGain = 0.35;      // Level of the offbeat stabs: the eye's brightness
constexpr double kStabLength = 0.22;    // Seconds a stab is held: from the offbeat to just before the next kick

// True when the instruments that the show's quiet test hears are silent at bar and beat.
static bool InBreak(double seconds) {
  const double one = At(kBreakOneBar, 2), two = At(kBreakTwoBar, 2);
  return (seconds >= one && seconds < one + 6 * kBeat) || (seconds >= two && seconds < two + 6 * kBeat);
}

// The chord of a bar: a four-bar cycle of A minor, F, C and G.
static int ChordOf(int bar) { return (bar - 1) % 4; }

constexpr int kBassRoots[4] = {33, 29, 36, 31};  // A1, F1, C2, G1
// Every chord keeps C4 (bin 12) and A4 (bin 20) as common tones: the show's bass level
// never drops out while the music plays, and the figure grows steadily.
constexpr int kPadChords[4][4] = {
    {57, 60, 64, 69},  // A minor: A3 C4 E4 A4
    {53, 57, 60, 69},  // F: F3 A3 C4 A4
    {55, 60, 64, 69},  // C6: G3 C4 E4 A4
    {55, 60, 62, 69},  // G sus: G3 C4 D4 A4
};
constexpr double kPadA4Gains[4] = {0.46, 0.46, 0.30, 0.30};  // Level of A4 in each chord: the figure's growth
constexpr double kPadVoicePhase = 0.31;   // Cycles between the starting phases of a pad's voices
constexpr double kPadDetunePhase = 0.17;  // Cycles between the starting phases of a voice's three oscillators

// The voice of a chord that holds the pedal C4.
static int PedalVoice(int chord) {
  int voice = 0;
  while (kPadChords[chord][voice] != kPedal) ++voice;
  return voice;
}

// The phase in cycles of the pad's middle (untuned) C4 oscillator, seconds into the bar's pad.
static double PadPedalPhase(int chord, double seconds) {
  return Frequency(kPedal) * seconds + kPadVoicePhase * PedalVoice(chord) + kPadDetunePhase;
}

// Level of the bass and the stabs as the outro takes them out over bars 119 and 120.
static double OutroFade(int bar) { return bar >= 119 ? (121 - bar) / 2.0 : 1.0; }
constexpr int kArpPatterns[4][8] = {
    {72, 76, 81, 76, 84, 81, 76, 72},
    {72, 77, 81, 77, 84, 81, 77, 72},
    {72, 76, 79, 76, 84, 79, 76, 72},
    {74, 79, 83, 79, 86, 83, 79, 74},
};

struct MelodyNote {
  int startEighth;  // From the start of the phrase
  int eighths;
  int midi;
};

// Eight bars over the chord cycle twice; every note at C5 or above, or B4, away from bin 20.
static const MelodyNote kMelody[] = {
    {0, 3, 76},  {3, 1, 72},  {4, 2, 74},  {6, 2, 76},                // A minor
    {8, 3, 77},  {11, 1, 76}, {12, 4, 72},                            // F
    {16, 2, 79}, {18, 2, 76}, {20, 1, 74}, {21, 1, 72}, {22, 2, 74},  // C
    {24, 4, 74}, {28, 2, 71}, {30, 2, 74},                            // G
    {32, 3, 76}, {35, 3, 81}, {38, 2, 79},                            // A minor
    {40, 2, 77}, {42, 2, 76}, {44, 2, 77}, {46, 2, 81},               // F
    {48, 3, 79}, {51, 1, 76}, {52, 2, 72}, {54, 2, 76},               // C
    {56, 6, 74},                                                      // G
};

// The bell motifs of the two breaks and the outro: pure tones between 520 Hz and 1.4 kHz.
static const MelodyNote kBreakBells[] = {
    {0, 2, 81}, {2, 2, 76}, {4, 2, 84}, {6, 2, 83}, {8, 4, 81}, {12, 2, 79}, {14, 3, 76},
};

// ---- Sound sources -------------------------------------------------------------------

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
  void Add(int64_t i, double l, double r) {
    if (i < 0 || i >= static_cast<int64_t>(left.size())) return;
    left[i] += static_cast<float>(l);
    right[i] += static_cast<float>(r);
  }
};

constexpr int kSineTable = 8192;  // Entries of one sine cycle; linear interpolation between them
static double SineTable[kSineTable + 1];

static void FillSineTable() {
  for (int i = 0; i <= kSineTable; ++i) SineTable[i] = std::sin(kTwoPi * i / kSineTable);
}

// A sine read from the table with linear interpolation: phase in cycles, not negative.
static inline double Sine(double phase) {
  const double position = (phase - static_cast<double>(static_cast<int64_t>(phase))) * kSineTable;
  const int index = static_cast<int>(position);
  const double fraction = position - index;
  return SineTable[index] + (SineTable[index + 1] - SineTable[index]) * fraction;
}

static uint32_t NoiseState = 0x2545F491;  // Fixed seed: the same noise in every build

static double Noise() {
  NoiseState ^= NoiseState << 13;
  NoiseState ^= NoiseState >> 17;
  NoiseState ^= NoiseState << 5;
  return NoiseState / 2147483648.0 - 1.0;
}

// Constant-power pan: -1 left, 0 centre, +1 right.
static void Pan(double pan, double& l, double& r) {
  const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
  l = std::cos(angle);
  r = std::sin(angle);
}

// A raised-cosine rise over attack seconds: no click, so no wide-band energy.
static double Rise(double t, double attack) {
  if (t >= attack) return 1.0;
  if (t <= 0.0) return 0.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
}

// A biquad filter (direct form I) with the usual audio-cookbook designs.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void Design(int kind, double frequency, double q) {  // kind: 0 low-pass, 1 high-pass, 2 band-pass
    const double w = kTwoPi * frequency / kRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    if (kind == 0) {
      b0 = (1 - cw) / 2 / a0, b1 = (1 - cw) / a0, b2 = b0;
    } else if (kind == 1) {
      b0 = (1 + cw) / 2 / a0, b1 = -(1 + cw) / a0, b2 = b0;
    } else {
      b0 = alpha / a0, b1 = 0, b2 = -alpha / a0;
    }
    a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// A band-limited sawtooth step (PolyBLEP) at phase and increment, both in cycles.
static double Saw(double phase, double increment) {
  double value = 2.0 * phase - 1.0;
  if (phase < increment) {
    const double t = phase / increment;
    value -= t + t - t * t - 1.0;
  } else if (phase > 1.0 - increment) {
    const double t = (phase - 1.0) / increment;
    value -= t * t + t + t + 1.0;
  }
  return value;
}

// Kick: a sine falling from 103 Hz to 48 Hz, with a soft start and no click.
static void Kick(Stereo& out, double start, double gain) {
  const int64_t first = SampleAt(start);
  double phase = 0.0;
  for (int64_t i = 0; i < SampleAt(0.45); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double frequency = 48.0 + 55.0 * std::exp(-t / 0.035);
    phase += frequency / kRate;
    const double v = gain * Rise(t, 0.008) * std::exp(-t / 0.16) * Sine(phase);
    out.Add(first + i, v, v);
  }
}

// Bass: the harmonics of the note up to 360 Hz only, so that bin 12 hears it and bin 20
// does not; under the pads it stays well below their C4, so it never cancels it there.
static void Bass(Stereo& out, double start, double length, int midi, double gain) {
  const double f = Frequency(midi);
  const int64_t first = SampleAt(start), count = SampleAt(length + 0.03);
  std::vector<double> weights;
  for (int h = 1; f * h <= kBassHighest; ++h) weights.push_back(1.0 / (h * (1.0 + std::pow(f * h / 300.0, 4.0))));
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = Rise(t, 0.012) * Rise(length + 0.03 - t, 0.03) * (0.75 + 0.25 * std::exp(-t / 0.18));
    // The upper harmonics fade a little after the attack, like a closing filter.
    const double brightness = 0.6 + 0.4 * std::exp(-t / 0.12);
    double v = weights[0] * Sine(f * t);
    for (size_t h = 1; h < weights.size(); ++h) v += weights[h] * brightness * Sine(f * (h + 1) * t);
    v *= gain * envelope;
    out.Add(first + i, v, v);
  }
}

// Stab: a short organ note on the offbeat, its fundamental on bin 12, so the eye pulses
// with it. It starts at phase (cycles), the phase of the pads' own C4 at that moment, so
// the two add up instead of cancelling. Harmonics 2 and 3 only (a C4's at 523 and 785 Hz)
// keep it off bin 20.
static void Stab(Stereo& out, double start, double length, int midi, double phase, double gain) {
  const double f = Frequency(midi);
  const int64_t first = SampleAt(start), count = SampleAt(length + 0.03);
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = Rise(t, 0.006) * Rise(length + 0.03 - t, 0.03) * std::exp(-t / 1.0);
    const double brightness = 0.4 + 0.6 * std::exp(-t / 0.08);
    const double p = phase + f * t;
    const double v = gain * envelope * (Sine(p) + 0.25 * brightness * Sine(2 * p) + 0.08 * brightness * Sine(3 * p));
    out.Add(first + i, v, v);
  }
}

// Pad: one chord of four voices, three slightly detuned oscillators each (the outer two
// softer, so that their beating never cancels a voice), three soft harmonics, spread
// across the stereo field; starts and ends with a slow fade.
static void Pad(Stereo& out, double start, double length, const int* chord, const double* voiceGains, double gain,
                double attack, double release) {
  const int64_t first = SampleAt(start), count = SampleAt(length + release);
  const double detunes[3] = {-0.0035, 0.0, 0.0035};
  const double weights[3] = {0.3, 1.0, 0.3};
  const double pans[3] = {-0.6, 0.0, 0.6};
  double left[3], right[3], frequencies[4];
  for (int d = 0; d < 3; ++d) Pan(pans[d], left[d], right[d]);
  for (int voice = 0; voice < 4; ++voice) frequencies[voice] = Frequency(chord[voice]);
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = gain * Rise(t, attack) * Rise(length + release - t, release);
    double l = 0.0, r = 0.0;
    for (int voice = 0; voice < 4; ++voice) {
      for (int d = 0; d < 3; ++d) {
        const double phase = frequencies[voice] * (1.0 + detunes[d]) * t + kPadVoicePhase * voice + kPadDetunePhase * d;
        const double v = voiceGains[voice] * weights[d] *
                         (Sine(phase) + 0.22 * Sine(2.0 * phase) + 0.08 * Sine(3.0 * phase));
        l += v * left[d];
        r += v * right[d];
      }
    }
    out.Add(first + i, l * envelope / 1.6, r * envelope / 1.6);
  }
}

// Pure pad: sines only, for the breaks, where nothing may reach the watched bins.
static void PurePad(Stereo& out, double start, double length, const std::vector<int>& notes, double gain) {
  const int64_t first = SampleAt(start), count = SampleAt(length);
  for (size_t n = 0; n < notes.size(); ++n) {
    const double f = Frequency(notes[n]);
    double pl, pr;
    Pan(n % 2 == 0 ? -0.4 : 0.4, pl, pr);
    for (int64_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = Rise(t, length * 0.45) * Rise(length - t, length * 0.35);
      const double v = gain * envelope * (0.5 * Sine(f * 0.998 * t) + 0.5 * Sine(f * 1.002 * t + 0.25));
      out.Add(first + i, v * pl, v * pr);
    }
  }
}

// Bell: a pure tone with a soft 12 ms start and a long ring.
static void Bell(Stereo& out, double start, int midi, double gain, double pan) {
  const double f = Frequency(midi);
  const int64_t first = SampleAt(start);
  double pl, pr;
  Pan(pan, pl, pr);
  for (int64_t i = 0; i < SampleAt(2.5); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = gain * Rise(t, 0.012) * std::exp(-t / 0.55) * Sine(f * t);
    out.Add(first + i, v * pl, v * pr);
  }
}

// Hat: white noise above 7 kHz with a short decay.
static void Hat(Stereo& out, double start, double gain, double decay, double pan) {
  Biquad high1, high2;
  high1.Design(1, 7000.0, 0.7);
  high2.Design(1, 7000.0, 0.7);
  const int64_t first = SampleAt(start);
  double pl, pr;
  Pan(pan, pl, pr);
  for (int64_t i = 0; i < SampleAt(decay * 6); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = gain * Rise(t, 0.001) * std::exp(-t / decay) * high2.Run(high1.Run(Noise()));
    out.Add(first + i, v * pl, v * pr);
  }
}

// Clap: three quick noise bursts and a tail, band-passed around 1.5 kHz.
static void Clap(Stereo& out, Stereo& reverb, double start, double gain) {
  Biquad band;
  band.Design(2, 1500.0, 0.9);
  const int64_t first = SampleAt(start);
  for (int64_t i = 0; i < SampleAt(0.6); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double envelope = 0.0;
    for (int burst = 0; burst < 3; ++burst) {
      const double tb = t - burst * 0.011;
      if (tb >= 0) envelope = std::max(envelope, std::exp(-tb / 0.006));
    }
    if (t >= 0.022) envelope = std::max(envelope, 0.8 * std::exp(-(t - 0.022) / 0.11));
    const double v = gain * envelope * band.Run(Noise());
    out.Add(first + i, v, v);
    reverb.Add(first + i, 0.5 * v, 0.5 * v);
  }
}

// Crash: a long wash of noise above 3 kHz over the inharmonic ring of the cymbal's bell,
// whose lowest partial lies on bin 80: the sound that opens each busy section.
static void Crash(Stereo& out, double start, double gain) {
  Biquad high;
  high.Design(1, 3000.0, 0.7);
  const double ring[3][3] = {{1722.6, 0.11, 0.45}, {2417.0, 0.06, 0.35}, {3391.0, 0.04, 0.25}};  // Hz, level, decay
  const int64_t first = SampleAt(start);
  for (int64_t i = 0; i < SampleAt(3.0); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double bell = 0.0;
    for (const auto& partial : ring) bell += partial[1] * std::exp(-t / partial[2]) * Sine(partial[0] * t);
    const double wash = std::exp(-t / 0.7) * high.Run(Noise());
    const double v = gain * Rise(t, 0.002) * (wash + bell);
    out.Add(first + i, v * 0.9, v * 0.8 + 0.1 * gain * Noise() * std::exp(-t / 0.7));
  }
}

// Swell: rising high noise, the intro's one sound.
static void Swell(Stereo& out, double start, double length, double gain) {
  Biquad high1, high2;
  high1.Design(1, 3500.0, 0.7);
  high2.Design(1, 3500.0, 0.7);
  const int64_t first = SampleAt(start);
  for (int64_t i = 0; i < SampleAt(length); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rise = t / length;
    const double v = gain * rise * rise * Rise(length - t, 0.03) * high2.Run(high1.Run(Noise()));
    out.Add(first + i, v * (1 - 0.3 * rise), v * (0.7 + 0.3 * rise));
  }
}

// Pluck: a filtered sawtooth whose filter closes quickly; the arpeggio's voice.
static void Pluck(Stereo& out, Stereo& delay, double start, int midi, double gain, double pan, double brightness) {
  const double f = Frequency(midi);
  Biquad low;
  const int64_t first = SampleAt(start);
  double pl, pr;
  Pan(pan, pl, pr);
  double phase = 0.0;
  for (int64_t i = 0; i < SampleAt(0.3); ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (i % 32 == 0) low.Design(0, 700.0 + brightness * 3200.0 * std::exp(-t / 0.06), 0.9);
    phase += f / kRate;
    if (phase >= 1.0) phase -= 1.0;
    const double v = gain * Rise(t, 0.002) * std::exp(-t / 0.09) * Rise(0.3 - t, 0.02) * low.Run(Saw(phase, f / kRate));
    out.Add(first + i, v * pl, v * pr);
    delay.Add(first + i, v * pl * 0.5, v * pr * 0.5);
  }
}

// Lead: two detuned sawtooths through a soft low-pass, with a late vibrato.
static void Lead(Stereo& out, Stereo& delay, Stereo& reverb, double start, double length, int midi, double gain) {
  const double f = Frequency(midi);
  Biquad low1, low2;
  low1.Design(0, 2600.0, 0.6);
  low2.Design(0, 2600.0, 0.6);
  const int64_t first = SampleAt(start), count = SampleAt(length + 0.08);
  double phaseA = 0.0, phaseB = 0.37;
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double vibrato = 1.0 + 0.004 * Rise(t - 0.25, 0.2) * Sine(5.2 * t);
    const double fa = f * 0.997 * vibrato, fb = f * 1.003 * vibrato;
    phaseA += fa / kRate;
    phaseB += fb / kRate;
    if (phaseA >= 1.0) phaseA -= 1.0;
    if (phaseB >= 1.0) phaseB -= 1.0;
    const double envelope = Rise(t, 0.015) * (t > length ? std::max(0.0, 1.0 - (t - length) / 0.08) : 1.0);
    const double raw = 0.5 * (Saw(phaseA, fa / kRate) + Saw(phaseB, fb / kRate));
    const double v = gain * envelope * low2.Run(low1.Run(raw));
    out.Add(first + i, v * 0.9, v * 0.9);
    delay.Add(first + i, v * 0.35, v * 0.35);
    reverb.Add(first + i, v * 0.3, v * 0.3);
  }
}

// ---- Effects -------------------------------------------------------------------------

// A ping-pong echo of a dotted eighth, its repeats darker each time.
static void PingPong(const Stereo& in, Stereo& out, double feedback) {
  const int64_t length = SampleAt(0.75 * kBeat);
  std::vector<double> left(length, 0.0), right(length, 0.0);
  double toneL = 0.0, toneR = 0.0;
  for (size_t i = 0; i < in.left.size(); ++i) {
    const size_t k = i % length;
    const double l = left[k], r = right[k];
    out.Add(static_cast<int64_t>(i), l, r);
    toneL += 0.35 * (r - toneL);
    toneR += 0.35 * (l - toneR);
    left[k] = in.left[i] + feedback * toneL;
    right[k] = in.right[i] + feedback * toneR;
  }
}

// A small Schroeder reverb: four damped combs and two all-passes per side.
static void Reverb(const Stereo& in, Stereo& out, double gain) {
  const int combLengths[4] = {1557, 1617, 1491, 1422};
  const int allpassLengths[2] = {556, 441};
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& source = side == 0 ? in.left : in.right;
    std::vector<float>& target = side == 0 ? out.left : out.right;
    const int spread = side * 23;
    std::vector<std::vector<double>> combs, allpasses;
    for (int c : combLengths) combs.emplace_back(c + spread, 0.0);
    for (int a : allpassLengths) allpasses.emplace_back(a + spread, 0.0);
    double damp[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < source.size(); ++i) {
      const double x = source[i];
      double sum = 0.0;
      for (int c = 0; c < 4; ++c) {
        std::vector<double>& line = combs[c];
        const size_t k = i % line.size();
        const double y = line[k];
        damp[c] = y * 0.7 + damp[c] * 0.3;
        line[k] = x + damp[c] * 0.82;
        sum += y;
      }
      for (std::vector<double>& line : allpasses) {
        const size_t k = i % line.size();
        const double buffered = line[k];
        line[k] = sum + buffered * 0.5;
        sum = buffered - sum;
      }
      target[i] += static_cast<float>(gain * sum);
    }
  }
}

// The returns of the shared echo and reverb are shut during the breaks, so that no
// tail of the busy parts reaches into the quiet.
static void GateBreaks(Stereo& bus) {
  for (size_t i = 0; i < bus.left.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double gate = 1.0;
    for (int bar : {kBreakOneBar, kBreakTwoBar}) {
      const double from = At(bar, 2) - 0.03, to = At(bar, 2) + 6 * kBeat;
      if (t >= from && t < to) gate = std::min(gate, std::max(0.0, 1.0 - (t - from) / 0.03));
    }
    bus.left[i] *= static_cast<float>(gate);
    bus.right[i] *= static_cast<float>(gate);
  }
}

// ---- The piece -----------------------------------------------------------------------

struct Section {
  bool kick, bass, pad, hats, clap, arp, lead;
  double leadOctave;  // Semitones added to the melody
};

// Which parts play in a bar.
static Section SectionOf(int bar) {
  if (bar <= 2) return {true, true, false, false, false, false, false, 0};
  if (bar <= 10) return {true, true, true, bar >= 3, false, false, false, 0};
  if (bar <= 31) return {true, true, true, true, true, true, false, 0};
  if (bar <= 62) return {true, true, true, true, true, bar >= 40, bar >= 32, 0};
  if (bar <= 78) return {true, true, true, true, true, true, true, 12};
  if (bar <= 86) return {false, true, true, false, false, true, bar >= 83, 0};
  if (bar <= 110) return {true, true, true, true, true, true, true, 12};
  if (bar <= 118) return {true, true, true, bar <= 116, bar <= 114, bar <= 114, false, 0};
  return {false, bar <= 120, true, false, false, false, false, 0};
}

static void Compose(Stereo& mix) {
  const size_t frames = mix.left.size();
  Stereo ducked(frames), delaySend(frames), reverbSend(frames), bells(frames);
  std::vector<double> kickTimes;

  Swell(mix, 0.0, kSongStart, 0.10);
  for (int bar = 1; bar <= kLastBar; ++bar) {
    const Section s = SectionOf(bar);
    const int chord = ChordOf(bar);
    for (int beat = 0; beat < 4; ++beat) {
      const double t = At(bar, beat);
      if (InBreak(t)) continue;
      if (s.kick) {
        Kick(mix, t, 0.55);
        kickTimes.push_back(t);
      }
      if (s.hats) Hat(mix, t + kBeat / 2, 0.16, 0.035, 0.3);
      if (s.hats && bar >= 19) Hat(mix, t + kBeat / 4, 0.05, 0.02, -0.35);
      if (s.hats && bar >= 19) Hat(mix, t + 3 * kBeat / 4, 0.05, 0.02, -0.35);
      if (s.clap && (beat == 1 || beat == 3)) Clap(mix, reverbSend, t, 0.22);
    }
    // Bass in eighths: root, root, octave, root, with every note held nearly to the next.
    if (s.bass) {
      const int pattern[8] = {0, 0, 12, 0, 0, 0, 12, 0};
      const double bassGain = 0.22 * OutroFade(bar);
      for (int e = 0; e < 8; ++e) {
        const double t = At(bar, e * 0.5);
        if (InBreak(t)) continue;
        Bass(ducked, t, kBeat / 2 * 0.92, kBassRoots[chord] + pattern[e], bassGain);
      }
    }
    // Stabs on the offbeats, with the pads and the bass: the eye lights between the kicks,
    // which duck the pads. None rings into a break, whose quiet test they would fail.
    if (s.pad && s.bass) {
      for (int beat = 0; beat < 4; ++beat) {
        const double t = At(bar, beat + 0.5);
        if (InBreak(t) || InBreak(t + kStabLength + 0.08)) continue;
        Stab(mix, t, kStabLength, kPedal, PadPedalPhase(chord, t - At(bar)), kStabGain * OutroFade(bar));
      }
    }
    if (s.pad) {
      // The A4 voice feeds bin 20: soft, so the figure grows over seconds, not frames.
      double voiceGains[4] = {0.8, 0.7, 0.7, kPadA4Gains[chord]};
      voiceGains[PedalVoice(chord)] = 2.2;
      const double fade = bar >= 119 ? std::max(0.0, 1.0 - (bar - 119) / 8.0) : 1.0;
      double length = kBar;
      if (bar == kBreakOneBar || bar == kBreakTwoBar) length = 2 * kBeat - 0.12;
      const bool afterBreak = bar == kBreakOneBar + 2 || bar == kBreakTwoBar + 2;
      if (bar != kBreakOneBar + 1 && bar != kBreakTwoBar + 1) {
        Pad(ducked, At(bar), length, kPadChords[chord], voiceGains, 0.16 * fade, afterBreak || bar == 3 ? 0.05 : 0.12,
            0.1);
      }
    }
    if (s.arp) {
      for (int n = 0; n < 16; ++n) {
        const double t = At(bar, n * 0.25);
        if (InBreak(t + 0.3)) continue;
        const double accent = n % 4 == 0 ? 1.0 : 0.7;
        Pluck(ducked, delaySend, t, kArpPatterns[chord][n % 8], 0.075 * accent, n % 2 == 0 ? -0.45 : 0.45,
              0.5 + 0.5 * std::sin(bar * 0.4 + n * 0.2) * 0.5);
      }
    }
    // The melody runs in eight-bar phrases from bar 32.
    if (s.lead && (bar - 32) % 8 == 0) {
      for (const MelodyNote& note : kMelody) {
        const double t = At(bar, note.startEighth * 0.5);
        const double length = note.eighths * kBeat / 2 * 0.95;
        if (InBreak(t) || InBreak(t + length + 0.1)) continue;
        const int barOfNote = bar + note.startEighth / 8;
        if (!SectionOf(barOfNote).lead) continue;
        Lead(mix, delaySend, reverbSend, t, length, note.midi + static_cast<int>(SectionOf(bar).leadOctave), 0.10);
      }
    }
  }
  for (int bar : {11, 32, 63, 87}) Crash(mix, At(bar), 0.22);

  // The breaks: a swelling chord of pure tones and a bell motif.
  for (int bar : {kBreakOneBar, kBreakTwoBar}) {
    const double start = At(bar, 2);
    PurePad(bells, start - 0.2, 6 * kBeat + 0.6, {69, 72, 76}, 0.05);
    const int shift = bar == kBreakTwoBar ? -3 : 0;
    for (const MelodyNote& note : kBreakBells) {
      if (note.startEighth >= 11) continue;
      Bell(bells, start + note.startEighth * kBeat / 2, note.midi + shift, 0.09, note.startEighth % 4 == 0 ? -0.3 : 0.3);
    }
  }
  // The outro's bells.
  for (int bar = 119; bar <= 125; bar += 2) {
    for (const MelodyNote& note : kBreakBells) Bell(bells, At(bar) + note.startEighth * kBeat / 2, note.midi, 0.07, 0.0);
  }

  // Side-chain: the kick pushes the pads, bass and arpeggio down for a moment.
  size_t nextKick = 0;
  double lastKick = -10.0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    while (nextKick < kickTimes.size() && kickTimes[nextKick] <= t) lastKick = kickTimes[nextKick++];
    const double duck = 1.0 - 0.35 * std::exp(-(t - lastKick) / 0.09) * Rise(t - lastKick, 0.01);
    mix.left[i] += static_cast<float>(ducked.left[i] * duck);
    mix.right[i] += static_cast<float>(ducked.right[i] * duck);
  }

  Stereo effects(frames);
  PingPong(delaySend, effects, 0.38);
  Reverb(reverbSend, effects, 0.22);
  GateBreaks(effects);
  Reverb(bells, effects, 0.18);
  for (size_t i = 0; i < frames; ++i) {
    mix.left[i] += effects.left[i] + bells.left[i];
    mix.right[i] += effects.right[i] + bells.right[i];
  }

  // A gentle fade at the very end, then a soft limit against peaks.
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fade = kMasterGain * std::clamp((kTrackSeconds - 1.0 - t) / 3.0, 0.0, 1.0);
    for (float* sample : {&mix.left[i], &mix.right[i]}) {
      const double x = *sample * fade;
      *sample = static_cast<float>(std::abs(x) < 0.8 ? x : std::copysign(0.8 + 0.2 * std::tanh((std::abs(x) - 0.8) / 0.2), x));
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_track OUTPUT.ogg\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string temporary = path + ".partial";
  FillSineTable();
  Stereo mix(static_cast<size_t>(SampleAt(kTrackSeconds)));
  Compose(mix);

  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  const OggVorbisFormat format{kRate, kVorbisQuality, kOggSerial, {{"TITLE", "kirara (kira demo track)"}, {"ARTIST", "kira"}}};
  const bool written = WriteOggVorbisStream(file, format, {mix.left.data(), mix.right.data()}, mix.left.size());
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "make_demo_track: cannot write %s\n", path.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
