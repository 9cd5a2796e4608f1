#pragma once
// A memory stream that counts the calls the decoder makes, for the asset tests.

#include "assets/memory_stream.h"

struct StreamProbe : MemoryStream {
  StreamProbe(const uint8_t* bytes, int32_t byteCount) : MemoryStream(bytes, byteCount) {}

  int32_t Seek(int32_t offset, int32_t origin) override {
    ++seeks;
    return MemoryStream::Seek(offset, origin);
  }
  uint32_t Read(void* destination, uint32_t size, uint32_t count) override {
    ++reads;
    const uint32_t items = MemoryStream::Read(destination, size, count);
    if (items < count) ++shortReads;
    return items;
  }
  int32_t Close() override {
    ++closes;
    return MemoryStream::Close();
  }

  int seeks = 0;
  int reads = 0;
  int shortReads = 0;  // Reads that returned fewer items than asked
  int closes = 0;
};
