#include "platform/audio/sample_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Sample n of the test signal: never 0, so that a held sample cannot pass for silence.
static float Signal(int64_t n) { return 1.0f + static_cast<float>(n); }

// Pushes the signal's samples from ring.End() up to end, in blocks of block.
static void PushUpTo(SampleRing& ring, int64_t end, long block) {
  std::vector<float> samples(static_cast<size_t>(block));
  while (ring.End() < end) {
    const long count = static_cast<long>(std::min<int64_t>(block, end - ring.End()));
    for (long i = 0; i < count; ++i) samples[i] = Signal(ring.End() + i);
    ring.Push(samples.data(), count);
  }
}

// Every sample of the window is the signal where held = [oldest, ring end), else 0.
static void ExpectWindow(const SampleRing& ring, int64_t end, int count, int64_t oldest) {
  std::vector<float> window(static_cast<size_t>(count), -1.0f);
  ring.Window(end, count, window.data());
  for (int i = 0; i < count; ++i) {
    const int64_t n = end - count + i;
    const float expected = n >= oldest && n < ring.End() ? Signal(n) : 0.0f;
    ASSERT_EQ(window[i], expected) << "window ending at " << end << " of " << count << ", sample " << n;
  }
}

TEST(SampleRing, WindowsHoldTheLatestSamplesAndSilenceElsewhere) {
  SampleRing ring(16);
  ExpectWindow(ring, 8, 8, 0);  // Nothing pushed yet: silence
  PushUpTo(ring, 5, 3);
  EXPECT_EQ(ring.Oldest(), 0);
  ExpectWindow(ring, 5, 8, 0);   // Before the start
  ExpectWindow(ring, 9, 8, 0);   // Past the newest sample
  PushUpTo(ring, 37, 7);         // Wraps the ring twice
  EXPECT_EQ(ring.Oldest(), 21);
  ExpectWindow(ring, 37, 16, 21);  // Exactly the capacity
  ExpectWindow(ring, 30, 12, 21);  // Partly dropped
}

TEST(SampleRing, RestartForgetsEverySampleBeforeItsStart) {
  SampleRing ring(16);
  PushUpTo(ring, 40, 5);
  ring.Restart(100);
  EXPECT_EQ(ring.End(), 100);
  EXPECT_EQ(ring.Oldest(), 100);
  ExpectWindow(ring, 100, 16, 100);  // The old samples are gone, though still in memory
  PushUpTo(ring, 106, 4);
  ExpectWindow(ring, 106, 10, 100);
  ring.Restart(0);
  ExpectWindow(ring, 4, 4, 0);
}
