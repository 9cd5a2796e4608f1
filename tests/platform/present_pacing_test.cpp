#include "platform/sdl/present_pacing.h"

#include <gtest/gtest.h>

#include <vector>

constexpr int64_t kMs = 1000000;              // Nanoseconds per millisecond
constexpr int64_t kPeriod60 = 16666667;       // One refresh at 60 Hz, rounded to the nanosecond

TEST(MakeRefreshTicks, PeriodOfTheModesRateAnd60HzWhenItReportsNone) {
  const struct {
    int hz;
    int64_t periodNs;
  } cases[] = {{60, kPeriod60}, {0, kPeriod60}, {-1, kPeriod60}, {144, 6944444}, {75, 13333333}, {1, 1000000000}};
  for (const auto& rate : cases) {
    const RefreshTicks ticks = MakeRefreshTicks(rate.hz);
    EXPECT_EQ(ticks.periodNs, rate.periodNs) << rate.hz << " Hz";
    EXPECT_FALSE(ticks.started) << rate.hz << " Hz";
  }
}

// A display on a made-up clock: each frame takes its drawing time, then the kit waits as
// told (a sleep may end late by oversleepNs), then the frame is presented. With a vertical
// blank phase given, the present itself also waits for the next blank of the display.
struct FakeDisplay {
  int64_t oversleepNs = 0;
  int64_t vblankPhaseNs = -1;  // -1: no vertical sync

  // Clock readings of each present for frames drawn in drawNs each, starting at 1 s.
  std::vector<int64_t> Presents(const std::vector<int64_t>& drawNs) const {
    RefreshTicks ticks = MakeRefreshTicks(60);
    int64_t now = 1000 * kMs;
    std::vector<int64_t> presents;
    for (const int64_t draw : drawNs) {
      now += draw;
      const int64_t wait = WaitForNextTick(ticks, now);
      EXPECT_GE(wait, 0);
      if (wait > 0) now += wait + oversleepNs;
      if (vblankPhaseNs >= 0) {
        const int64_t sinceBlank = (now - vblankPhaseNs) % kPeriod60;
        if (sinceBlank != 0) now += kPeriod60 - sinceBlank;
      }
      presents.push_back(now);
    }
    return presents;
  }
};

static std::vector<int64_t> Intervals(const std::vector<int64_t>& presents) {
  std::vector<int64_t> intervals;
  for (size_t n = 1; n < presents.size(); ++n) intervals.push_back(presents[n] - presents[n - 1]);
  return intervals;
}

TEST(WaitForNextTick, FastFramesAreShownOnePeriodApart) {
  const std::vector<int64_t> presents = FakeDisplay{}.Presents(std::vector<int64_t>(5, 1 * kMs));
  // The first frame has no tick to wait for; every later one waits for the next.
  EXPECT_EQ(presents.front(), 1001 * kMs);
  EXPECT_EQ(Intervals(presents), std::vector<int64_t>(4, kPeriod60));
}

TEST(WaitForNextTick, LateWakeUpsDoNotSlowTheRate) {
  FakeDisplay display;
  display.oversleepNs = 300000;  // A sleep that always ends 0.3 ms late
  const std::vector<int64_t> presents = display.Presents(std::vector<int64_t>(601, 2 * kMs));
  // 600 refreshes later, still one oversleep from the display's own schedule (the first
  // frame did not wait), not 600 of them.
  EXPECT_EQ(presents.back() - presents.front(), 600 * kPeriod60 + display.oversleepNs);
}

TEST(WaitForNextTick, AFrameThatMissesItsTickIsShownAtOnceAndTheTicksFollowIt) {
  // 5 ms, then one frame of 25 ms (past its tick), then 5 ms frames again.
  const std::vector<int64_t> presents = FakeDisplay{}.Presents({5 * kMs, 5 * kMs, 25 * kMs, 5 * kMs, 5 * kMs});
  EXPECT_EQ(Intervals(presents), (std::vector<int64_t>{kPeriod60, 25 * kMs, kPeriod60, kPeriod60}));
}

TEST(WaitForNextTick, AMachineSlowerThanTheDisplayNeverWaits) {
  RefreshTicks ticks = MakeRefreshTicks(60);
  int64_t now = 0;
  for (int frame = 0; frame < 10; ++frame) {
    now += 20 * kMs;
    EXPECT_EQ(WaitForNextTick(ticks, now), 0) << "frame " << frame;
  }
  // A frame that takes exactly one period is on time and waits for nothing either.
  now += kPeriod60;
  EXPECT_EQ(WaitForNextTick(ticks, now), 0);
}

TEST(WaitForNextTick, WithVerticalSyncFramesStayOneRefreshApart) {
  // Whatever the blank's phase against the ticks, and however long a frame takes within
  // a period, the wait never makes a frame miss a blank.
  for (const int64_t phase : {0 * kMs, 3 * kMs, 9 * kMs, 16 * kMs}) {
    for (const int64_t draw : {1 * kMs, 8 * kMs, 15 * kMs}) {
      FakeDisplay display;
      display.vblankPhaseNs = phase;
      display.oversleepNs = 100000;
      const std::vector<int64_t> intervals = Intervals(display.Presents(std::vector<int64_t>(20, draw)));
      EXPECT_EQ(std::vector<int64_t>(intervals.begin() + 2, intervals.end()), std::vector<int64_t>(17, kPeriod60))
          << "blank phase " << phase << " ns, frames of " << draw << " ns";
    }
  }
}
