#include "platform/web/animation_pacing.h"

#include <gtest/gtest.h>

constexpr int64_t kMs = 1000000;         // Nanoseconds per millisecond
constexpr int64_t kSecond = 1000 * kMs;  // Nanoseconds per second
constexpr int64_t kPeriod60 = 16666667;  // One animation frame at 60 Hz, rounded to the nanosecond
constexpr int kSeconds = 5;              // Length of each simulated run

// The page: animation frames at any rate (1000 a second: a browser without a frame-rate
// limit) give the show's steps a second, and the canvas is drawn at most once between two
// animation frames.
TEST(AnimationPacer, TheShowsRateAtAnyAnimationFrameRate) {
  for (const int hz : {30, 50, 60, 75, 120, 144, 240, 1000}) {
    for (const int rate : {60, 30}) {
      AnimationPacer pacer = MakeAnimationPacer(rate);
      const int64_t periodNs = kSecond / hz;
      int steps = 0;
      int drawnSinceAnimation = 0;
      const int64_t endNs = kSecond + kSeconds * kSecond;
      for (int64_t animation = kSecond; animation < endNs; animation += periodNs) {
        drawnSinceAnimation = 0;
        int64_t now = animation;
        if (!StepAtAnimationFrame(pacer, now)) continue;
        // Steps of 2 ms each, as long as the next is due at once.
        do {
          ++steps;
          now += 2 * kMs;
        } while (!DrawAtAnimationFrame(pacer, now));
        ++drawnSinceAnimation;
        ASSERT_LE(drawnSinceAnimation, 1);
      }
      EXPECT_NEAR(steps, rate * kSeconds, 1) << hz << " Hz, rate " << rate;
    }
  }
}

// A hidden page gets no animation frames; when it shows again the show goes on from
// then, with no burst of steps to make up for the time.
TEST(AnimationPacer, AHiddenPageGoesOnWithoutABurst) {
  AnimationPacer pacer = MakeAnimationPacer(60);
  int64_t now = kSecond;
  for (int frame = 0; frame < 10; ++frame, now += kPeriod60) {
    ASSERT_TRUE(StepAtAnimationFrame(pacer, now));
    ASSERT_TRUE(DrawAtAnimationFrame(pacer, now + 2 * kMs));
  }
  now += 5 * kSecond;
  ASSERT_TRUE(StepAtAnimationFrame(pacer, now));
  EXPECT_TRUE(DrawAtAnimationFrame(pacer, now + 2 * kMs));
  EXPECT_FALSE(StepAtAnimationFrame(pacer, now + 4 * kMs));
}
