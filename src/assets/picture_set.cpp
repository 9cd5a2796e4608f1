#include "assets/picture_set.h"

int32_t TextPicture[kTextPictureWidth * kTextPictureHeight];
int32_t BackgroundPicture[kPicturePixels];
int32_t FlashPictures[kFlashPictureCount * kPicturePixels];

void PreparePictures() {}
