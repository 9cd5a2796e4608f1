#pragma once
// The most recent mono samples of a piece of music, addressed by their absolute sample
// number since the music started, from which the spectrum's analysis window is cut.
// Both players keep one: the desktop's as it decodes ahead of the output, the capture's
// as the simulated play position moves on.

#include <cstdint>
#include <vector>

class SampleRing {
 public:
  // Holds the latest capacity samples (a power of two); empty, next sample number 0.
  explicit SampleRing(int capacity);

  // Forgets every sample; the next one pushed has number start.
  void Restart(int64_t start);
  // Appends count samples after End(); the oldest ones beyond the capacity are dropped.
  void Push(const float* mono, long count);
  // Number of the sample after the newest one held.
  int64_t End() const;
  // Number of the oldest sample held (End() when none is).
  int64_t Oldest() const;
  // Fills window with the count samples numbered end - count .. end - 1; a sample not
  // held (before the start, dropped, or not yet pushed) reads 0.
  void Window(int64_t end, int count, float* window) const;

 private:
  std::vector<float> samples_;  // Sample n at n modulo the capacity
  int64_t mask_;                // Capacity - 1
  int64_t start_ = 0;           // Number of the first sample pushed since the restart
  int64_t end_ = 0;             // Number of the next sample to push
};
