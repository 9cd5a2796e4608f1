#include "capture/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/output_file.h"

// zlib level of the frames: the show's flat greys compress well even at the fastest
// level, and a capture writes many frames.
constexpr int kPngCompression = 1;

std::string FramePngPath(const std::string& folder, int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return folder + "/" + name;
}

// libpng's failures end in the longjmp below, quietly: the caller reports one line.
static void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PngWarning(png_structp, png_const_charp) {}

// Writes the PNG stream; false when libpng or the file reported a failure.
static bool EncodePng(FILE* file, const Pixel* pixels, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kPngCompression);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const Pixel* source = pixels + static_cast<size_t>(y) * width;
    png_byte* out = row.data();
    for (int x = 0; x < width; ++x) {
      out[0] = static_cast<png_byte>(source[x] >> 16);
      out[1] = static_cast<png_byte>(source[x] >> 8);
      out[2] = static_cast<png_byte>(source[x]);
      out += 3;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteFramePng(const std::string& path, const Pixel* pixels, int width, int height, std::string& error) {
  PendingFile pending;
  // A link among the frames is replaced, never followed: it could lead to the music, or to
  // another output.
  if (!PrepareFile(path, pending, error, false)) return false;
  FILE* file = fdopen(pending.descriptor, "wb");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    DiscardFile(pending);
    return false;
  }
  pending.descriptor = -1;  // The stream owns it now
  errno = 0;
  const bool encoded = EncodePng(file, pixels, width, height);
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int failure = errno != 0 ? errno : EIO;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !flushed || !closed) {
    error = "writing " + path + " failed: " + std::strerror(failure);
    DiscardFile(pending);
    return false;
  }
  return CommitFile(pending, error);
}
