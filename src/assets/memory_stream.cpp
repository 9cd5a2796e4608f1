#include "assets/memory_stream.h"

int32_t MemoryStream::Seek(int32_t, int32_t) { return position; }
uint32_t MemoryStream::Read(void*, uint32_t, uint32_t) { return 0; }
int32_t MemoryStream::Close() { return 0; }

MemoryStream* CreateMemoryStream(const uint8_t*, int32_t) { return nullptr; }
