#include "assets/picture_set.h"

#include "assets/embedded_pictures.h"
#include "assets/memory_stream.h"
#include "assets/picture_decoder.h"

int32_t TextPicture[kTextPictureWidth * kTextPictureHeight];
int32_t BackgroundPicture[kPicturePixels];
int32_t FlashPictures[kFlashPictureCount * kPicturePixels];

constexpr int32_t kMaxIntensity = 255;  // An inverted pixel v becomes 255 - v

// Inverts the even rows 0..766 of the background in columns 1..1023: the rows and
// columns a full-frame pass with row step 2 touches. Odd rows, row 767 and column 0
// keep their decoded values.
static void InvertBackgroundEvenRows() {
  for (int y = kPictureHeight - 1; y > 0; y -= 2) {
    int32_t* row = BackgroundPicture + (y - 1) * kPictureWidth;
    for (int x = kPictureWidth - 1; x > 0; --x) row[x] = kMaxIntensity - row[x];
  }
}

void PreparePictures() {
  struct Target {
    int32_t* pixels;
    int32_t width;
    int32_t height;
  };
  Target targets[kEmbeddedPictureCount] = {
      {TextPicture, kTextPictureWidth, kTextPictureHeight},
      {BackgroundPicture, kPictureWidth, kPictureHeight},
  };
  for (int k = 0; k < kFlashPictureCount; ++k) {
    targets[2 + k] = {FlashPictures + k * kPicturePixels, kPictureWidth, kPictureHeight};
  }

  for (int i = 0; i < kEmbeddedPictureCount; ++i) {
    const EmbeddedFile file = EmbeddedPicture(i);
    // A file without a stream leaves its picture as it was: all zero.
    MemoryStream* stream = CreateMemoryStream(file.bytes, file.length);
    if (stream == nullptr) continue;
    DecodePicture(stream, targets[i].width, targets[i].height, targets[i].pixels);
    // Nothing keeps a stream once its picture is decoded.
    ReleaseMemoryStream(stream);
  }

  InvertBackgroundEvenRows();
}
