// The capture platform's clock: simulated, one frame period further for every frame the
// console has presented.

#include "platform/capture/capture_platform.h"
#include "platform/clock.h"

uint32_t SimulatedClockMs(int64_t frames, int fps) {
  // The reading wraps at 2^32 like any millisecond counter; only differences count.
  return static_cast<uint32_t>(static_cast<uint64_t>(frames) * 1000u / static_cast<uint64_t>(fps));
}

uint32_t timeGetTime() { return SimulatedClockMs(CaptureFramesPresented(), CaptureConfig.fps); }
