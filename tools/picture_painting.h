#pragma once
// The painted pictures of data/: the eye of the background and the nine flash illustrations.

#include <cstdint>
#include <vector>

constexpr int kPaintWidth = 1024;   // Columns of every painted picture
constexpr int kPaintHeight = 768;   // Rows of every painted picture
constexpr int kFlashCount = 9;      // Flash illustrations

// A close-up of an eye centred on white, one byte per pixel, rows from the top.
std::vector<uint8_t> PaintEye();
// Flash illustration k (0..8), one byte per pixel, rows from the top.
std::vector<uint8_t> PaintFlash(int k);
