// Any bytes, decoded as a picture of a size taken from the first two bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/memory_stream.h"
#include "assets/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Sizes up to 64 x 64, and 0 or a negative product now and then.
  const int32_t width = static_cast<int8_t>(data[0]) % 65;
  const int32_t height = static_cast<int8_t>(data[1]) % 65;
  const uint8_t* bytes = data + 2;
  const int32_t count = static_cast<int32_t>(size - 2);

  // The decoder fills width * height pixels whenever that product is positive, two
  // negative sizes included.
  const int32_t total = width * height;
  const size_t pixels = total > 0 ? static_cast<size_t>(total) : 0;
  std::vector<int32_t> picture(pixels + 1, -7);  // One guard pixel past the end
  MemoryStream* stream = CreateMemoryStream(count > 0 ? bytes : nullptr, count);
  if (stream == nullptr) return 0;
  DecodePicture(stream, width, height, picture.data());
  ReleaseMemoryStream(stream);

  for (size_t i = 0; i < pixels; ++i) {
    if (picture[i] < 0 || picture[i] > 255) __builtin_trap();
  }
  if (picture[pixels] != -7) __builtin_trap();
  return 0;
}
