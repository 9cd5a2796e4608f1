#pragma once
// A read-only, seekable byte stream over bytes the program already holds.

#include <cstdint>

class MemoryStream {
 public:
  // Seek origins.
  static constexpr int32_t FromStart = 0;    // Offset counts from the first byte
  static constexpr int32_t FromCurrent = 1;  // Offset counts from the position
  static constexpr int32_t FromEnd = 2;      // Offset counts from the length

  MemoryStream(const uint8_t* bytes, int32_t byteCount) : data(bytes), length(byteCount), position(0) {}

  // Sets the position, clamped to 0 .. length - 1, and returns it; an unknown origin counts as FromStart.
  virtual int32_t Seek(int32_t offset, int32_t origin);
  // Copies at most count whole items of size bytes; returns the items copied.
  virtual uint32_t Read(void* destination, uint32_t size, uint32_t count);
  // Returns 0 and changes nothing; the stream can still be read.
  virtual int32_t Close();

  const uint8_t* data;  // First byte of the range; not owned
  int32_t length;       // Bytes in the range, above 0
  int32_t position;     // Index of the next byte to read, 0..length
};

// A new stream over byteCount bytes, or null for null bytes, a count of 0 or less, or no memory.
MemoryStream* CreateMemoryStream(const uint8_t* bytes, int32_t byteCount);
// Frees a stream that CreateMemoryStream made (null is allowed); the bytes stay.
void ReleaseMemoryStream(MemoryStream* stream);
