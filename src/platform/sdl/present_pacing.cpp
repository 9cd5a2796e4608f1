// The refresh tick arithmetic of the desktop display kit, apart from any clock, so that
// it can be checked on a made-up one.

#include "platform/sdl/present_pacing.h"

constexpr int kFallbackRefreshHz = 60;               // Assumed when the display reports no rate
constexpr int64_t kNanosecondsPerSecond = 1000000000;  // Clock units per second

RefreshTicks MakeRefreshTicks(int refreshHz) {
  RefreshTicks ticks;
  const int hz = refreshHz > 0 ? refreshHz : kFallbackRefreshHz;
  ticks.periodNs = (kNanosecondsPerSecond + hz / 2) / hz;
  return ticks;
}

int64_t WaitForNextTick(RefreshTicks& ticks, int64_t nowNs) {
  if (!ticks.started) {
    ticks.started = true;
    ticks.lastTickNs = nowNs;
    return 0;
  }
  const int64_t nextTickNs = ticks.lastTickNs + ticks.periodNs;
  if (nowNs < nextTickNs) {
    // The ticks advance by whole periods from the schedule, not from when the wait ended,
    // so a late wake-up never slows the rate.
    ticks.lastTickNs = nextTickNs;
    return nextTickNs - nowNs;
  }
  // A frame that missed its tick is shown at once and the ticks start again from it, as
  // adaptive vertical sync does: a machine slower than the display loses no more frames
  // than it must, and no burst of frames follows to catch up.
  ticks.lastTickNs = nowNs;
  return 0;
}
