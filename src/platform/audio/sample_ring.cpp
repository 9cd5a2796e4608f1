/*
 * Overwrites the oldest samples in place; the start and end counters alone tell which slots hold
 * valid ones.
 */
#include "platform/audio/sample_ring.h"

#include <algorithm>

SampleRing::SampleRing(int capacity) : samples_(static_cast<size_t>(capacity), 0.0f), mask_(capacity - 1) {}

void SampleRing::Restart(int64_t start) {
  start_ = start;
  end_ = start;
}

void SampleRing::Push(const float* mono, long count) {
  for (long i = 0; i < count; ++i) samples_[(end_ + i) & mask_] = mono[i];
  end_ += count;
}

int64_t SampleRing::End() const { return end_; }

// With capacity 8, start 0 and end 10 this gives 2, as samples 0 and 1 are overwritten.
int64_t SampleRing::Oldest() const { return std::max(start_, end_ - static_cast<int64_t>(samples_.size())); }

void SampleRing::Window(int64_t end, int count, float* window) const {
  // Even after a restart at a negative number, samples below 0 read as silence.
  const int64_t oldest = std::max<int64_t>(Oldest(), 0);
  for (int i = 0; i < count; ++i) {
    const int64_t sample = end - count + i;
    window[i] = sample >= oldest && sample < end_ ? samples_[sample & mask_] : 0.0f;
  }
}
