#pragma once
// Writes 8-bit greyscale pictures as PCX files: the generator of data/ and the tests use it.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kPcxHeaderBytes = 128;    // Bytes of the PCX header
constexpr int kPcxTrailerBytes = 769;   // The byte 12, then 256 RGB palette entries
constexpr uint8_t kPcxPaletteMark = 12;  // First byte of the palette trailer

// The 128-byte header of a width x height greyscale picture (width and height 1..65535).
std::vector<uint8_t> EncodePcxHeader(int width, int height);
// The run-length-encoded bytes of one row of pixels; runs never cross the row's end.
std::vector<uint8_t> EncodePcxRow(const uint8_t* pixels, int width);
// The palette trailer: 12, then entry i = (i, i, i).
std::vector<uint8_t> EncodePcxTrailer();
// A whole file: header, every row top first, trailer.
std::vector<uint8_t> EncodePcx(const uint8_t* pixels, int width, int height);
// Writes bytes to path; false when the file cannot be written.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
