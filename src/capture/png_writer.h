#pragma once
// Lossless PNG frames: 8-bit RGB, exactly the presented 0x00RRGGBB pixels.

#include <cstdint>
#include <string>

#include "common/frame.h"

// The file name of a frame in folder: folder/frame-NNNNNN.png (six digits or more).
std::string FramePngPath(const std::string& folder, int64_t frame);
// Writes width x height pixels as an 8-bit RGB PNG at path, through a temporary file
// renamed at the end; false with error set when it cannot.
bool WriteFramePng(const std::string& path, const Pixel* pixels, int width, int height, std::string& error);
