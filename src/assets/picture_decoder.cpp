#include "assets/picture_decoder.h"

void DecodePicture(MemoryStream*, int32_t, int32_t, int32_t*) {}
