// The millisecond clock on the system's monotonic clock.

#include <chrono>

#include "platform/clock.h"

uint32_t timeGetTime() {
  using namespace std::chrono;
  // Wraps every 49.7 days; callers use 32-bit differences only.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
