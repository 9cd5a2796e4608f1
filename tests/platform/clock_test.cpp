#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

// The readings follow the system's monotonic time in milliseconds.
TEST(TimeGetTime, AdvancesInMilliseconds) {
  const uint32_t start = timeGetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint32_t elapsed = timeGetTime() - start;
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 5000u);
}
