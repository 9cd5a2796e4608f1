// The pacing rule of the page's display kit, apart from any clock.

#include "platform/web/animation_pacing.h"

#include <algorithm>

constexpr int64_t kNanosecondsPerSecond = 1000000000;  // Clock units per second
// A page that was hidden (no animation frames) or stalled for longer than this starts its
// steps again from now rather than making up for the time in a burst.
constexpr int64_t kMaxCatchUpNs = 250000000;

AnimationPacer MakeAnimationPacer(int stepsPerSecond) {
  AnimationPacer pacer;
  const int rate = std::max(stepsPerSecond, 1);
  pacer.stepNs = (kNanosecondsPerSecond + rate / 2) / rate;
  return pacer;
}

bool DrawAtAnimationFrame(AnimationPacer& pacer, int64_t nowNs) {
  if (!pacer.started) return true;
  if (nowNs - pacer.stepDueNs > kMaxCatchUpNs) {
    pacer.stepDueNs = nowNs;
    return true;
  }
  // The next step is due already and will be finished before the browser's next
  // animation frame (a screen slower than the show): it runs at once, and this frame,
  // which nothing would show, stays off the canvas.
  const int64_t drawNs = std::max<int64_t>(0, nowNs - pacer.stepStartNs);
  const int64_t nextAnimationNs = pacer.lastAnimationNs + pacer.animationNs;
  if (pacer.stepDueNs > nowNs || nowNs + drawNs >= nextAnimationNs) return true;
  pacer.stepDueNs += pacer.stepNs;
  pacer.stepStartNs = nowNs;
  return false;
}

bool StepAtAnimationFrame(AnimationPacer& pacer, int64_t nowNs) {
  if (pacer.lastAnimationNs >= 0) pacer.animationNs = nowNs - pacer.lastAnimationNs;
  pacer.lastAnimationNs = nowNs;
  if (!pacer.started) {
    pacer.started = true;
    pacer.stepDueNs = nowNs;
  }
  if (nowNs - pacer.stepDueNs > kMaxCatchUpNs) pacer.stepDueNs = nowNs;
  // Animation frames come when the browser shows one, not when a step is due: the step
  // goes at the animation frame nearest its due time, half a frame early at most.
  const int64_t earlyNs = std::min(pacer.animationNs, pacer.stepNs) / 2;
  if (nowNs < pacer.stepDueNs - earlyNs) return false;
  pacer.stepDueNs += pacer.stepNs;
  pacer.stepStartNs = nowNs;
  return true;
}
