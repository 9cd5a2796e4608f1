/*
 * Checks the globals that PreparePictures fills against a second, direct decoding of the same
 * embedded files. DecodeEmbedded supplies the untouched reference, so a mismatch points at what
 * preparation does to a picture after decoding, or at where it stores it. The suite prepares the
 * pictures once and the tests only read the globals, so they can run in either order.
 */
#include "assets/picture_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/embedded_pictures.h"
#include "assets/memory_stream.h"
#include "assets/picture_decoder.h"

namespace {

std::vector<int32_t> DecodeEmbedded(int index, int32_t width, int32_t height) {
  const EmbeddedFile file = EmbeddedPicture(index);
  MemoryStream stream(file.bytes, file.length);
  std::vector<int32_t> pixels(static_cast<size_t>(width) * height);
  DecodePicture(&stream, width, height, pixels.data());
  return pixels;
}

class PictureSetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PreparePictures(); }
};

TEST_F(PictureSetTest, InvertsTheEvenRowsOfTheBackgroundFromColumnOne) {
  const std::vector<int32_t> decoded = DecodeEmbedded(1, kPictureWidth, kPictureHeight);
  const auto at = [](const int32_t* picture, int x, int y) { return picture[y * kPictureWidth + x]; };
  const int32_t* plain = decoded.data();

  struct Pixel {
    int x, y;
    bool inverted;
  };
  // Edges of the rule: column 0 stays plain even in an even row, and the last two rows, 766 and
  // 767, show both parities at the right edge.
  const Pixel named[] = {{1, 0, true}, {0, 0, false}, {1023, 766, true}, {1023, 767, false}, {0, 766, false},
                         {1, 1, false}, {512, 1, false}, {1023, 1, false}};
  for (const Pixel& p : named) {
    const int32_t expected = p.inverted ? 255 - at(plain, p.x, p.y) : at(plain, p.x, p.y);
    EXPECT_EQ(at(BackgroundPicture, p.x, p.y), expected) << "pixel (" << p.x << ", " << p.y << ")";
  }

  // Every pixel, against the plain rule; the eye gives both extremes in inverted rows.
  bool zeroInverted = false, whiteInverted = false;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const bool inverted = y % 2 == 0 && x >= 1;
      const int32_t v = at(plain, x, y);
      ASSERT_EQ(at(BackgroundPicture, x, y), inverted ? 255 - v : v) << "pixel (" << x << ", " << y << ")";
      ASSERT_GE(at(BackgroundPicture, x, y), 0);
      ASSERT_LE(at(BackgroundPicture, x, y), 255);
      // Without a 0 and a 255 in inverted rows, the range checks above would never meet the
      // results 255 - 0 and 255 - 255.
      zeroInverted |= inverted && v == 0;
      whiteInverted |= inverted && v == 255;
    }
  }
  EXPECT_TRUE(zeroInverted && whiteInverted) << "the background should hold black and white pixels";
}

TEST_F(PictureSetTest, DecodesTheTextAndTheFlashesInTableOrder) {
  EXPECT_EQ(DecodeEmbedded(0, kTextPictureWidth, kTextPictureHeight),
            std::vector<int32_t>(TextPicture, TextPicture + kTextPictureWidth * kTextPictureHeight));
  for (int k = 0; k < kFlashPictureCount; ++k) {
    const int32_t* picture = FlashPictures + k * kPicturePixels;
    // File 0 is the text and file 1 the background, so flash k comes from file 2 + k.
    EXPECT_EQ(DecodeEmbedded(2 + k, kPictureWidth, kPictureHeight), std::vector<int32_t>(picture, picture + kPicturePixels))
        << "flash " << k;
  }
  // Picture 8, pixel (x, y), lies 8 x 1024 x 768 + y x 1024 + x integers from the start.
  const std::vector<int32_t> last = DecodeEmbedded(10, kPictureWidth, kPictureHeight);
  // Literal sizes pin the layout independently of the constants: 6291456 + 512000 + 300 = 6803756.
  EXPECT_EQ(FlashPictures[8 * 1024 * 768 + 500 * 1024 + 300], last[500 * 1024 + 300]);
}

}  // namespace
