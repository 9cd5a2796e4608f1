#pragma once
// The eleven picture files, compiled into the program whole: header, pixels, palette trailer.

#include <cstdint>

struct EmbeddedFile {
  const uint8_t* bytes;  // First byte of the file; read-only, lives as long as the program
  int32_t length;        // Bytes in the whole file
};

constexpr int kEmbeddedPictureCount = 11;  // Text, background and nine flashes

// The picture file at index 0..10 in decode order: text, background, flash 0 to flash 8.
EmbeddedFile EmbeddedPicture(int index);
