#pragma once
// Decodes a run-length-encoded 8-bit greyscale picture file into one int per pixel.

#include <cstdint>

class MemoryStream;

// Expands the width x height pixels after the 128-byte header, 0 where the bytes run out; closes the stream.
void DecodePicture(MemoryStream* stream, int32_t width, int32_t height, int32_t* destination);
