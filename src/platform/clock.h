#pragma once
// What the show needs of a clock: one millisecond reading, taken at each timeline start
// and once per frame. The desktop reads the system's monotonic clock (sdl/ on Linux,
// win32/ on Windows), the capture a simulated one, the driver's tests a scripted one.

#include <cstdint>

// Milliseconds from a monotonic clock; only 32-bit differences of readings mean anything.
uint32_t timeGetTime();
