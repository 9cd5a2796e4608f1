// The millisecond clock in the browser, on the page's monotonic clock.

#include <emscripten.h>

#include "platform/clock.h"

uint32_t timeGetTime() {
  // performance.now(): monotonic; callers use 32-bit differences only.
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}
