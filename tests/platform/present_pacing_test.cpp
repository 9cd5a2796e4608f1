#include "platform/sdl/present_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

constexpr int64_t kMs = 1000000;         // Nanoseconds per millisecond
constexpr int64_t kSecond = 1000 * kMs;  // Nanoseconds per second
constexpr int64_t kPeriod60 = 16666667;  // One refresh at 60 Hz, rounded to the nanosecond
constexpr int kSeconds = 5;              // Length of each simulated run

TEST(TickPeriodNs, PeriodOfTheRateAnd60HzWhenThereIsNone) {
  const struct {
    int hz;
    int64_t periodNs;
  } cases[] = {{60, kPeriod60}, {0, kPeriod60}, {-1, kPeriod60}, {144, 6944444}, {75, 13333333}, {1, 1000000000}};
  for (const auto& rate : cases) EXPECT_EQ(TickPeriodNs(rate.hz), rate.periodNs) << rate.hz << " Hz";
}

// A desktop display on a made-up clock: each step takes its drawing time, the kit waits
// as told (a sleep may end late by oversleepNs) and presents; with vertical sync the
// present itself also waits for the display's next blank, at a phase of its own.
struct FakeDisplay {
  int refreshHz = 60;
  int showRate = 60;
  int64_t oversleepNs = 0;
  bool vsync = false;
  int64_t vblankPhaseNs = 0;

  struct Run {
    std::vector<int64_t> steps;     // When each step began
    std::vector<int64_t> presents;  // When each present went out
    std::vector<int> shown;         // Which step each present showed
  };

  // Steps drawn in drawNs(step) each over kSeconds, starting at 1 s.
  template <typename Draw>
  Run Play(Draw drawNs, int64_t seconds = kSeconds) const {
    FramePacer pacer = MakeFramePacer(refreshHz, showRate);
    const int64_t blankNs = TickPeriodNs(refreshHz);
    int64_t now = kSecond;
    Run run;
    for (int step = 0; now < (1 + seconds) * kSecond; ++step) {
      run.steps.push_back(now);
      now += drawNs(step);
      const PaceDecision decision = PaceFrame(pacer, now);
      EXPECT_GE(decision.stepNs, now - oversleepNs);
      if (decision.present) {
        if (decision.presentNs > now) now = decision.presentNs + oversleepNs;
        if (vsync) {
          const int64_t sinceBlank = ((now - vblankPhaseNs) % blankNs + blankNs) % blankNs;
          if (sinceBlank != 0) now += blankNs - sinceBlank;
        }
        run.presents.push_back(now);
        run.shown.push_back(step);
        FramePresented(pacer, decision, now);
      }
      if (decision.stepNs > now) now = decision.stepNs + oversleepNs;
    }
    return run;
  }
};

static auto Constant(int64_t drawNs) {
  return [drawNs](int) { return drawNs; };
}

static std::vector<int64_t> Intervals(const std::vector<int64_t>& times) {
  std::vector<int64_t> intervals;
  for (size_t n = 1; n < times.size(); ++n) intervals.push_back(times[n] - times[n - 1]);
  return intervals;
}

// At every refresh rate the show makes its steps a second, and the display gets at most
// one frame per refresh: every frame where it refreshes faster than the show, one for
// each refresh where it is slower. With or without vertical sync, with late wake-ups.
TEST(PaceFrame, TheShowsRateOnEveryDisplay) {
  const struct {
    int hz, rate;
  } cases[] = {{30, 60}, {50, 60}, {60, 60}, {75, 60}, {120, 60}, {144, 60}, {165, 60}, {240, 60},
               {60, 30}, {144, 30}, {30, 30}, {60, 240}, {240, 240}, {144, 10}};
  for (const auto& c : cases) {
    for (const bool vsync : {false, true}) {
      for (const int64_t drawNs : {1 * kMs, std::min(4 * kMs, TickPeriodNs(c.rate) / 3)}) {
        FakeDisplay display{c.hz, c.rate, 100000, vsync, 3 * kMs};
        const FakeDisplay::Run run = display.Play(Constant(drawNs));
        const std::string label = std::to_string(c.hz) + " Hz, rate " + std::to_string(c.rate) +
                                  (vsync ? ", vertical sync" : "") + ", frames of " +
                                  std::to_string(drawNs / kMs) + " ms";
        const int64_t stepsExpected = static_cast<int64_t>(c.rate) * kSeconds;
        EXPECT_NEAR(static_cast<int64_t>(run.steps.size()), stepsExpected, 1) << label;
        const int64_t presentsExpected = static_cast<int64_t>(std::min(c.hz, c.rate)) * kSeconds;
        EXPECT_NEAR(static_cast<int64_t>(run.presents.size()), presentsExpected, 2) << label;
        // At most once per refresh: a present is never closer to the last than a refresh,
        // less the lateness of one wake-up.
        const std::vector<int64_t> intervals = Intervals(run.presents);
        const int64_t shortest = *std::min_element(intervals.begin(), intervals.end());
        EXPECT_GE(shortest, TickPeriodNs(c.hz) - display.oversleepNs) << label;
        // The steps are evenly spread: none waits for more than a step and a refresh.
        const std::vector<int64_t> gaps = Intervals(run.steps);
        EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), TickPeriodNs(c.rate) + TickPeriodNs(c.hz)) << label;
      }
    }
  }
}

// The pacing of a display that refreshes at the show's rate, as it was before the show
// had a rate of its own: each frame waits for the next tick a period after the last,
// and a frame that missed its tick is shown at once, the ticks following it.
struct PlainTicks {
  int64_t lastNs = 0;
  bool started = false;
  int64_t Wait(int64_t nowNs) {
    if (!started || nowNs >= lastNs + kPeriod60) {
      started = true;
      lastNs = nowNs;
      return 0;
    }
    lastNs += kPeriod60;
    return lastNs - nowNs;
  }
};

// At 60 Hz the show is what it was: every frame presented, at the very times the plain
// ticks give, whatever the drawing takes (fast frames, frames that miss their refresh,
// a machine slower than the display), with late wake-ups and with vertical sync.
TEST(PaceFrame, At60HzEveryFrameIsShownWhenThePlainTicksShowIt) {
  std::srand(36);
  std::vector<int64_t> draws(3000);
  for (int64_t& draw : draws) {
    const int pick = std::rand() % 100;
    draw = pick < 90 ? (1 + std::rand() % 15) * kMs : (17 + std::rand() % 30) * kMs;
  }
  const auto drawNs = [&draws](int step) { return draws[static_cast<size_t>(step) % draws.size()]; };
  for (const int64_t oversleepNs : {int64_t{0}, int64_t{300000}}) {
    FakeDisplay display{60, 60, oversleepNs, false, 0};
    const FakeDisplay::Run run = display.Play(drawNs, 20);
    std::vector<int64_t> plain;
    PlainTicks ticks;
    int64_t now = kSecond;
    for (size_t step = 0; step < run.steps.size(); ++step) {
      now += drawNs(static_cast<int>(step));
      const int64_t wait = ticks.Wait(now);
      if (wait > 0) now += wait + oversleepNs;
      plain.push_back(now);
    }
    ASSERT_EQ(run.shown.size(), run.steps.size()) << "oversleep " << oversleepNs;
    for (size_t n = 0; n < run.shown.size(); ++n) ASSERT_EQ(run.shown[n], static_cast<int>(n));
    EXPECT_EQ(run.presents, plain) << "oversleep " << oversleepNs;
  }
  for (const int64_t phase : {0 * kMs, 3 * kMs, 9 * kMs, 16 * kMs}) {
    FakeDisplay display{60, 60, 100000, true, phase};
    const FakeDisplay::Run run = display.Play(drawNs, 20);
    ASSERT_EQ(run.shown.size(), run.steps.size()) << "blank phase " << phase;
  }
}

// Late wake-ups never slow the show: its steps keep the schedule over 600 of them.
TEST(PaceFrame, LateWakeUpsDoNotSlowTheSteps) {
  for (const int hz : {30, 60, 144}) {
    FakeDisplay display{hz, 60, 300000, false, 0};
    const FakeDisplay::Run run = display.Play(Constant(2 * kMs), 10);
    ASSERT_GE(run.steps.size(), 601u);
    EXPECT_LE(run.steps[600] - run.steps[0], 600 * kPeriod60 + display.oversleepNs) << hz << " Hz";
  }
}

// Faster displays show each frame for a whole number of refreshes, in an even pattern:
// at 120 Hz twice each, at 144 Hz two or three times, never one or four.
TEST(PaceFrame, FasterDisplaysRepeatEachFrameEvenly) {
  const struct {
    int hz, fewest, most;
  } cases[] = {{120, 2, 2}, {144, 2, 3}, {240, 4, 4}, {75, 1, 2}};
  for (const auto& c : cases) {
    FakeDisplay display{c.hz, 60, 50000, true, 1 * kMs};
    const FakeDisplay::Run run = display.Play(Constant(3 * kMs));
    const int64_t blankNs = TickPeriodNs(c.hz);
    for (size_t n = 2; n + 1 < run.presents.size(); ++n) {
      const int64_t refreshes = (run.presents[n + 1] - run.presents[n] + blankNs / 2) / blankNs;
      EXPECT_GE(refreshes, c.fewest) << c.hz << " Hz, frame " << n;
      EXPECT_LE(refreshes, c.most) << c.hz << " Hz, frame " << n;
    }
  }
}

// A machine slower than the show presents every frame it makes, at once, and never waits.
TEST(PaceFrame, AMachineSlowerThanTheShowShowsEveryFrameAndNeverWaits) {
  for (const int hz : {30, 60, 144}) {
    FramePacer pacer = MakeFramePacer(hz, 60);
    int64_t now = 0;
    for (int frame = 0; frame < 20; ++frame) {
      now += 40 * kMs;
      const PaceDecision decision = PaceFrame(pacer, now);
      EXPECT_TRUE(decision.present) << hz << " Hz, frame " << frame;
      EXPECT_EQ(decision.presentNs, now) << hz << " Hz, frame " << frame;
      EXPECT_EQ(decision.stepNs, now) << hz << " Hz, frame " << frame;
    }
  }
}
