#pragma once
// The music as the capture hears it: decoded on demand as the simulated play position
// moves on, mixed to mono, looping at the end of the file, with the analysis window
// of the samples that end at any position.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/common/music_file.h"
#include "platform/common/sample_ring.h"

constexpr int kPlaybackHistory = 16384;  // Mono samples kept behind the decoded end; a power of two

class SimulatedPlayback {
 public:
  // Takes over an opened music file.
  explicit SimulatedPlayback(std::unique_ptr<MusicFile> file);

  // Samples per second of the file.
  int SampleRate() const;
  // Fills window with the count mono samples (count <= kPlaybackHistory) that end at
  // position, counted in samples from the play start; the music loops, and samples
  // before the play start are 0. Cheapest when positions only grow.
  void Window(int64_t position, int count, float* window);

 private:
  // Decodes mono samples until the ring ends at target.
  void DecodeUpTo(int64_t target);
  // Restarts decoding at absolute sample start, forgetting the history.
  void Restart(int64_t start);

  std::unique_ptr<MusicFile> file_;
  SampleRing history_;             // The last kPlaybackHistory mono samples, numbered from the play start
  std::vector<float> interleaved_; // Decoding buffer
};
