#pragma once
// The parts of listening on Windows that need no Windows: the output's mix format made
// into kListenRate stereo float, and the samples heard at a moment, where the time a
// source sent nothing reads as silence. The recording thread feeds them; the show reads.

#include <cstdint>
#include <vector>

#include "platform/audio/sample_ring.h"
#include "platform/audio/sound_source.h"

// How the samples of a recorded frame are stored.
enum class SampleKind { Float32, Int16, Int24, Int32 };

struct MixFormat {
  SampleKind kind = SampleKind::Float32;
  int channels = 2;
  int rate = kListenRate;
  int frameBytes = 8;  // Bytes from one frame to the next
};

// Turns frames of a mix format into kListenRate stereo float: the first two channels (a
// single one on both sides), resampled by straight lines between neighbours, which
// carry over from one packet to the next. At kListenRate the samples pass unchanged.
class MixConverter {
 public:
  explicit MixConverter(const MixFormat& format);
  // Appends what count frames of bytes make (null bytes: count frames of silence).
  void Convert(const uint8_t* bytes, long count, std::vector<float>& stereo);

 private:
  MixFormat format_;
  double step_;             // Source frames per delivered frame
  double position_ = 0.0;   // The next delivered frame's place, from the packet's first frame
  float previous_[2] = {};  // The last frame of the previous packet, at place -1
  std::vector<float> frames_;  // One packet as stereo float
};

// The samples recorded so far, on a timeline of seconds from any steady clock: a
// delivery comes at a moment, and the window ends where the timeline has run since then,
// so that a source that sends nothing (an output that plays nothing sends no packets)
// reads as silence, never as its last sound, and nothing ever waits for it.
class HeardSamples {
 public:
  HeardSamples();
  // The recording starts (or starts again, on another device) at now.
  void Start(double now);
  // Frames (kListenRate stereo) that arrived at now, after any silence since the last.
  void Deliver(const float* stereo, long frames, double now);
  // The count mono samples heard at now, held back by latency seconds.
  void Window(float* window, int count, double now, double latency) const;
  // Keeps every frame delivered, and silence for the gaps, for Take.
  void Keep() { keep_ = true; }
  void Take(std::vector<float>& frames);

 private:
  void FillGap(double now, long frames);

  SampleRing ring_;
  bool started_ = false;
  double lastDelivery_ = 0.0;
  long lastFrames_ = 0;
  bool keep_ = false;
  std::vector<float> kept_;
  std::vector<float> mono_;
};
