#pragma once
// Numeric conventions shared by every subsystem of the show.

#include <cmath>
#include <cstdint>

constexpr double kPi = 3.141592653589793;  // The circle constant, as a double

// Converts a floating-point value to a 32-bit integer, truncating toward zero.
// A value that is not finite gives 0; a finite value outside the 32-bit range
// saturates at the nearest bound instead of being undefined behaviour.
inline int32_t TruncateToInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Packs a grey intensity g as (g << 16) | (g << 8) | g in 32-bit two's-complement
// arithmetic: a g outside 0..255 gives the bit pattern the shifts and ors make.
inline uint32_t PackGrey(int32_t g) {
  const uint32_t u = static_cast<uint32_t>(g);
  return (u << 16) | (u << 8) | u;
}
