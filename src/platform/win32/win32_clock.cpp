// The millisecond clock on Windows: the system's multimedia timer.

#include "platform/clock.h"
#include "platform/win32/win32_system.h"

uint32_t timeGetTime() { return Win32Milliseconds(); }
