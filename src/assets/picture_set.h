#pragma once
// The eleven pictures the show draws, decoded once at start-up.

#include <cstdint>

#include "common/frame.h"

constexpr int kTextPictureWidth = kFrameWidth;  // Columns of the text picture: as wide as the frame
constexpr int kTextPictureHeight = 7161;    // Rows of the text picture
constexpr int kPictureWidth = kFrameWidth;    // Columns of the background and flash pictures
constexpr int kPictureHeight = kFrameHeight;  // Rows of the background and flash pictures
constexpr int kFlashPictureCount = 9;       // Flash pictures
constexpr int kPicturePixels = kPictureWidth * kPictureHeight;  // Pixels of one frame-sized picture

// ---- Process-wide pictures, one int 0..255 per pixel, zero before start-up --------
extern int32_t TextPicture[kTextPictureWidth * kTextPictureHeight];   // Lines of text, ink 0 on white
extern int32_t BackgroundPicture[kPicturePixels];                      // The eye; even rows inverted
extern int32_t FlashPictures[kFlashPictureCount * kPicturePixels];    // Picture k starts at k * kPicturePixels
// ---------------------------------------------------------------------------------

// Decodes the eleven embedded pictures and inverts the background's even rows.
void PreparePictures();
