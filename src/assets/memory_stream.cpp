#include "assets/memory_stream.h"

#include <cstring>
#include <new>

int32_t MemoryStream::Seek(int32_t offset, int32_t origin) {
  // The target is formed in 64 bits so that a far offset from the position or the
  // end clamps like any other target instead of overflowing.
  int64_t target = offset;
  if (origin == FromCurrent) target += position;
  if (origin == FromEnd) target += length;
  if (target < 0) {
    position = 0;
  } else if (target >= length) {
    position = length - 1;
  } else {
    position = static_cast<int32_t>(target);
  }
  return position;
}

uint32_t MemoryStream::Read(void* destination, uint32_t size, uint32_t count) {
  const uint32_t available = static_cast<uint32_t>(length - position);
  // The decoder reads one byte at a time: that path needs neither a division nor a
  // library call, and gives the same result as the general one.
  if (size == 1 && count == 1) {
    if (available == 0) return 0;
    *static_cast<uint8_t*>(destination) = data[position++];
    return 1;
  }
  // Nothing can be copied in items of no size; no caller asks for them.
  if (size == 0) return 0;
  const uint32_t requested = size * count;
  const uint32_t take = requested < available ? requested : available;
  const uint32_t items = take / size;
  const uint32_t bytes = items * size;
  if (bytes != 0) std::memcpy(destination, data + position, bytes);
  position += static_cast<int32_t>(bytes);
  return items;
}

int32_t MemoryStream::Close() { return 0; }

MemoryStream* CreateMemoryStream(const uint8_t* bytes, int32_t byteCount) {
  if (bytes == nullptr || byteCount <= 0) return nullptr;
  return new (std::nothrow) MemoryStream(bytes, byteCount);
}

void ReleaseMemoryStream(MemoryStream* stream) {
  // The stream has no virtual destructor; its type is exactly MemoryStream, as
  // CreateMemoryStream made it, so the plain delete is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete stream;
#pragma GCC diagnostic pop
}
