#pragma once
// The bytes of a music file as its readers take them: from an open file or from memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Where the bytes of the music come from.
class MusicBytes {
 public:
  virtual ~MusicBytes() = default;
  // Copies up to count bytes at the current position to bytes; the count copied, 0 at the end.
  virtual int Read(uint8_t* bytes, int count) = 0;
  // Moves to offset from the start; false when there is no such place.
  virtual bool SeekTo(int64_t offset) = 0;
  // The current position.
  virtual int64_t Position() const = 0;
  // The size in bytes.
  virtual int64_t Size() const = 0;
};

// Bytes of an open file, which it closes.
std::unique_ptr<MusicBytes> FileBytes(FILE* file, int64_t size);
// Bytes in memory, which must outlive the reader.
std::unique_ptr<MusicBytes> MemoryBytes(const uint8_t* bytes, size_t size);
