#pragma once
// The frame that the show draws into.

#include <cstdint>

constexpr int kFrameWidth = 1024;                        // Pixels per row of the frame
constexpr int kFrameHeight = 768;                        // Rows of the frame
constexpr int kFramePixels = kFrameWidth * kFrameHeight; // Pixels of the whole frame

// One pixel of the frame: 0x00RRGGBB.
using Pixel = uint32_t;
constexpr int kPixelBits = 32;                 // Bits of one pixel
constexpr uint32_t kPixelRedMask = 0xFF0000;   // Red of a pixel
constexpr uint32_t kPixelGreenMask = 0x00FF00; // Green of a pixel
constexpr uint32_t kPixelBlueMask = 0x0000FF;  // Blue of a pixel
