#include "assets/picture_decoder.h"

#include <algorithm>

#include "assets/memory_stream.h"

constexpr int kHeaderBytes = 128;  // Bytes of the file header, skipped unread
constexpr uint8_t kRunMarker = 192;  // A byte at or above this starts a run of (byte - 192) pixels

void DecodePicture(MemoryStream* stream, int32_t width, int32_t height, int32_t* destination) {
  stream->Seek(0, MemoryStream::FromStart);
  uint8_t header[kHeaderBytes];
  stream->Read(header, 1, kHeaderBytes);

  // The product is formed in 64 bits and only a positive 32-bit total is decoded, so a
  // product that would wrap in 32 bits decodes nothing, like any other non-positive one.
  const int64_t product = static_cast<int64_t>(width) * height;
  const int32_t total = static_cast<int32_t>(product);
  if (product == total && total > 0) {
    int32_t p = 0;
    while (p < total) {
      uint8_t b;
      // The encoded bytes may end before the picture does: stop there and leave the
      // rest 0 rather than reuse a stale byte.
      if (stream->Read(&b, 1, 1) == 0) break;
      if (b < kRunMarker) {
        destination[p++] = b;
        continue;
      }
      uint8_t v;
      if (stream->Read(&v, 1, 1) == 0) break;
      const int32_t n = b - kRunMarker;
      const int32_t end = n < total - p ? p + n : total;
      std::fill(destination + p, destination + end, static_cast<int32_t>(v));
      p = end;
    }
    std::fill(destination + p, destination + total, 0);
  }

  stream->Close();
}
