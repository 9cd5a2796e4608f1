#pragma once
// When the desktop display kit shows a paced frame: on the display's next refresh, the way
// a page-flipping full screen does, so the show runs at the display's rate.

#include <cstdint>

// The refresh ticks of a display on a monotonic clock in nanoseconds.
struct RefreshTicks {
  int64_t periodNs = 0;   // Time from one refresh to the next
  int64_t lastTickNs = 0;  // The tick the previous frame was shown on
  bool started = false;    // False until a first frame was shown
};

// The ticks of a display refreshing refreshHz times a second; 60 when it reports 0 or less.
RefreshTicks MakeRefreshTicks(int refreshHz);
// Nanoseconds to wait from nowNs before a frame is shown on the next tick; moves the ticks on to it.
int64_t WaitForNextTick(RefreshTicks& ticks, int64_t nowNs);
