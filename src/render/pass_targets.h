#pragma once
// The frame's pixel loops come in the builds of common/vector_builds.h; the loops themselves
// are in pass_loops.cpp.
#include "common/vector_builds.h"

constexpr int kLinePixels = 16;  // Pixels of one 64-byte line of the frame, the loops' unit of work
