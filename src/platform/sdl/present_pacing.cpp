// The pacing rule of the desktop display kit, apart from any clock.

#include "platform/sdl/present_pacing.h"

#include <algorithm>

constexpr int kFallbackRefreshHz = 60;               // Assumed when the display reports no rate
constexpr int64_t kNanosecondsPerSecond = 1000000000;  // Clock units per second

int64_t TickPeriodNs(int hz) {
  if (hz <= 0) hz = kFallbackRefreshHz;
  return (kNanosecondsPerSecond + hz / 2) / hz;
}

FramePacer MakeFramePacer(int refreshHz, int stepsPerSecond) {
  FramePacer pacer;
  pacer.refreshNs = TickPeriodNs(refreshHz);
  pacer.stepNs = TickPeriodNs(stepsPerSecond);
  return pacer;
}

PaceDecision PaceFrame(FramePacer& pacer, int64_t nowNs) {
  PaceDecision decision;
  if (!pacer.started) {
    pacer.started = true;
    pacer.lastPresentNs = nowNs;
    pacer.stepDueNs = nowNs + pacer.stepNs;
    pacer.stepStartNs = nowNs;
    return {true, nowNs, nowNs};
  }
  // The first refresh free for a new frame is a period after the last present. A frame
  // finished after it is shown at once and the refreshes are counted again from it, as
  // adaptive vertical sync does: a machine slower than the display loses no more frames
  // than it must.
  const int64_t freeRefreshNs = pacer.lastPresentNs + pacer.refreshNs;
  const bool missedRefresh = nowNs > freeRefreshNs;
  const int64_t presentNs = missedRefresh ? nowNs : freeRefreshNs;
  // The next step's frame, taking as long as this one did, will be finished for the same
  // refresh: this one is never seen, so it is not presented (a display slower than the show).
  const int64_t drawNs = std::max<int64_t>(0, nowNs - pacer.stepStartNs);
  const int64_t nextStartNs = std::max(nowNs, pacer.stepDueNs);
  decision.present = nextStartNs + drawNs >= presentNs;
  if (decision.present) {
    decision.presentNs = presentNs;
    pacer.lastPresentNs = presentNs;
    // A machine that cannot keep the show's rate steps again from its late frame rather
    // than in a burst; the show's steps never run ahead of what it can show.
    if (missedRefresh && pacer.stepDueNs < presentNs) pacer.stepDueNs = presentNs;
    decision.stepNs = std::max(presentNs, pacer.stepDueNs);
  } else {
    decision.stepNs = nextStartNs;
  }
  // Steps follow the show's own schedule from one due time to the next, not from when a
  // wait ended, so a late wake-up never slows the rate.
  pacer.stepDueNs += pacer.stepNs;
  pacer.stepStartNs = decision.stepNs;
  return decision;
}

void FramePresented(FramePacer& pacer, const PaceDecision& decision, int64_t presentedNs) {
  if (!decision.present) return;
  // A present that waited more than half a refresh waited for the display's own refresh
  // (vertical sync), whose phase is not ours. The refreshes are counted from it again, a
  // quarter of a refresh early, so that a wake-up a little late still makes the next one
  // and vertical sync does the last wait. Where the display refreshes at the show's rate
  // the steps move with it, so that every frame keeps a refresh of its own.
  const int64_t waitedNs = presentedNs - decision.presentNs;
  if (waitedNs * 2 <= pacer.refreshNs) return;
  const int64_t shiftNs = waitedNs - pacer.refreshNs / 4;
  pacer.lastPresentNs += shiftNs;
  if (pacer.refreshNs == pacer.stepNs) pacer.stepDueNs += shiftNs;
  pacer.stepStartNs = std::max(pacer.stepStartNs, presentedNs);
}
