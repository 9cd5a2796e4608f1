#pragma once
// Decodes a run-length-encoded 8-bit greyscale picture file into one int per pixel.

#include <cstdint>

class MemoryStream;

// Skips the 128-byte header and expands width x height pixels into destination; closes the stream.
void DecodePicture(MemoryStream* stream, int32_t width, int32_t height, int32_t* destination);
