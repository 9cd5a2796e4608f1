/*
 * Writes frames as PNG files and reads them back through libpng to compare size, format and each
 * pixel, and also checks the file names and the error for a path that cannot be written.
 */
#include "capture/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ogg_fixture.h"

TEST(FramePngPath, SixDigitFrameNumbers) {
  // Six digits are a minimum width: 4321 is padded to 004321, while 1234567 keeps all seven.
  EXPECT_EQ(FramePngPath("/f", 0), "/f/frame-000000.png");
  EXPECT_EQ(FramePngPath("/f", 4321), "/f/frame-004321.png");
  EXPECT_EQ(FramePngPath("d", 1234567), "d/frame-1234567.png");
}

TEST(WriteFramePng, EightBitRgbExactlyAsPresented) {
  const std::string path = MakeTempFolder() + "/frame.png";
  // The pure red, green and blue values and 0x123456, whose bytes all differ, expose swapped
  // channels.
  const std::vector<Pixel> pixels = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF};
  std::string error;
  ASSERT_TRUE(WriteFramePng(path, pixels.data(), 3, 2, error)) << error;

  png_image image{};
  // libpng's simplified interface refuses an image whose version is not set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));  // 8-bit RGB as stored
  image.format = PNG_FORMAT_RGB;
  // Depends on the format set above: 3 by 2 pixels of three bytes make 18.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Pixel read = (Pixel{rgb[3 * i]} << 16) | (Pixel{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    EXPECT_EQ(read, pixels[i]) << "pixel " << i;
  }
}

TEST(WriteFramePng, AnUnwritableFolderIsReported) {
  // The folder "missing" is not created, so the file cannot be opened.
  const std::string path = MakeTempFolder() + "/missing/frame.png";
  const Pixel pixel = 0;
  std::string error;
  EXPECT_FALSE(WriteFramePng(path, &pixel, 1, 1, error));
  EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
}
