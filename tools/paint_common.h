/*
 * Supplies the arithmetic for painting in floating point and converting to bytes at the end. Noise
 * blends hashed values from the corners of a unit grid, and Fbm sums Noise at rising frequencies.
 * Nothing here keeps hidden state, so equal arguments give equal pictures. Canvas holds the
 * brightness values and limits them only when Bytes is called.
 */
#pragma once
// Small helpers the painted pictures share: vectors, hashed noise and tone curves.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace paint {

constexpr double kPi = 3.141592653589793;  // The circle constant

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(double s, V3 a) { return a * s; }
inline V3 Mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline V3 Div(V3 a, V3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
// The vector must not have zero length, as its length is the divisor.
inline V3 Normalise(V3 a) { return a * (1.0 / Length(a)); }

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
// Eases from 0 at e0 to 1 at e1, which must differ. With edges 2 and 6, v = 3 gives t = 0.25 and a
// result of 0.15625.
inline double SmoothStep(double e0, double e1, double v) {
  const double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A repeatable pseudo-random value in 0..1 for integer coordinates.
inline double Hash(int64_t x, int64_t y, int64_t z = 0) {
  // Different odd multipliers keep swapped coordinates from giving the same value.
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL ^
               static_cast<uint64_t>(z) * 0x165667B19E3779F9ULL;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  // Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53, so the result
  // stays below 1.
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Smooth value noise in 0..1 over the plane.
inline double Noise(double x, double y, int seed = 0) {
  // Floor, unlike a cast, also works below zero: x = -0.25 lies in cell -1 with tx = 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
  double tx = x - fx, ty = y - fy;
  // Flattens the slope at cell borders, which hides the grid's creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

// Fractal sum of octaves of Noise, in 0..1.
inline double Fbm(double x, double y, int octaves, int seed = 0) {
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + 17 * i);
    norm += amplitude;
    x = x * 2.03 + 11.7;
    y = y * 2.01 - 5.3;
    amplitude *= 0.5;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that restores the range 0..1. At
  // least one octave is needed.
  return sum / norm;
}

// A greyscale canvas of doubles, 0 black to 1 white.
struct Canvas {
  int width = 0, height = 0;
  std::vector<double> v;
  Canvas(int w, int h, double fill) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
  // Coordinates are not checked, so callers must stay inside the canvas.
  double& At(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
  // Bytes 0..255, one per pixel, rows from the top.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(v.size());
    // Values may overshoot while painting; clamping first keeps them from wrapping in the byte.
    for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<uint8_t>(std::lround(Clamp01(v[i]) * 255.0));
    return out;
  }
};

}  // namespace paint
