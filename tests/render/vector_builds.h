#pragma once
// Which vector builds of the passes the tests can compare on this processor. A build it
// lacks is left out, and the output says so, so that a run that checked fewer builds
// than it names cannot pass unnoticed.

#include <gtest/gtest.h>

#include <cstdio>

#include "render/pass_targets.h"

// Whether this processor runs build; when not, prints one line naming the build and the test, once per test.
inline bool RunsOrSaysSkipped(PassVectors build) {
  if (RunsPassVectors(build)) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  static const char* const names[] = {"plain", "AVX2", "AVX-512"};
  static const ::testing::TestInfo* lastSaid[3] = {};
  const unsigned slot = static_cast<unsigned>(build) % 3;
  if (lastSaid[slot] != test) {
    lastSaid[slot] = test;
    std::printf("[  SKIPPED ] the %s build in %s.%s: this processor does not run it\n", names[slot],
                test != nullptr ? test->test_suite_name() : "?", test != nullptr ? test->name() : "?");
    std::fflush(stdout);
  }
  return false;
}
