// make_program_icon: writes the program's icon, painted by the same code as the windows'
// icon, as an 8-bit RGBA PNG of the given side, for the desktop's icon theme.
//
//   make_program_icon SIZE OUTPUT.png
//
// The file is written under OUTPUT.png.tmp and renamed when complete.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/program_icon.h"

// Writes size x size 0xAARRGGBB pixels to file as RGBA; false on any failure of libpng.
static bool WriteRgbaPng(FILE* file, const std::vector<uint32_t>& pixels, int size) {
  // Allocated before libpng's error jump point, so a jump back never skips its release.
  std::vector<png_byte> row(static_cast<size_t>(size) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>(y) * size + x];
      row[4 * x + 0] = static_cast<png_byte>(pixel >> 16);
      row[4 * x + 1] = static_cast<png_byte>(pixel >> 8);
      row[4 * x + 2] = static_cast<png_byte>(pixel);
      row[4 * x + 3] = static_cast<png_byte>(pixel >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < kMinProgramIconSize || size > kMaxProgramIconSize) {
    std::fprintf(stderr, "usage: make_program_icon SIZE OUTPUT.png  (SIZE from %d to %d)\n", kMinProgramIconSize,
                 kMaxProgramIconSize);
    return 2;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  PaintProgramIconAt(pixels.data(), size);

  const std::string path = argv[2], temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::perror(("make_program_icon: " + temporary).c_str());
    return 1;
  }
  const bool written = WriteRgbaPng(file, pixels, size);
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "make_program_icon: cannot write %s\n", path.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
