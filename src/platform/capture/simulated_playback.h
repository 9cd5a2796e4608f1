#pragma once
// The music as the capture hears it: decoded on demand as the simulated play position
// moves on, mixed to mono, looping at the end of the file, with the analysis window
// of the samples that end at any position. Samples are numbered in play order, across
// the links of a chained file and across loops; each link is heard at its own rate.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/music_file.h"
#include "platform/audio/sample_ring.h"

constexpr int kPlaybackHistory = 16384;  // Mono samples kept behind the decoded end; a power of two

// The play position in samples, frames after the play start, at rate samples per second and fps.
int64_t SimulatedPlayPosition(int64_t frames, int rate, int fps);

class SimulatedPlayback {
 public:
  // Takes over an opened music file.
  explicit SimulatedPlayback(std::unique_ptr<MusicFile> file);

  // The number of the sample heard frames / fps seconds after the play start: each stretch
  // of the file at its own rate, floor(frames * rate / fps) for a file of one rate.
  int64_t PositionAt(int64_t frames, int fps) const;
  // Fills window with the count mono samples (count <= kPlaybackHistory) that end at
  // position, counted in samples from the play start; the music loops, and samples
  // before the play start are 0. Cheapest when positions only grow: a position ahead
  // costs the decoding of the music up to it, however far it jumps.
  void Window(int64_t position, int count, float* window);

 private:
  // Decodes mono samples until the ring ends at target.
  void DecodeUpTo(int64_t target);
  // Restarts decoding at absolute sample start, forgetting the history.
  void Restart(int64_t start);

  std::unique_ptr<MusicFile> file_;
  std::vector<double> linkStarts_; // Seconds into one pass of the file at which each stretch of Links() starts
  double passSeconds_ = 0.0;       // Length of one pass of the file
  SampleRing history_;             // The last kPlaybackHistory mono samples, numbered from the play start
  std::vector<float> interleaved_; // Decoding buffer
};
