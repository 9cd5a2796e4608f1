#include "tools/pcx_encoder.h"

#include <cstdio>

constexpr uint8_t kManufacturer = 10;    // ZSoft's mark at byte 0
constexpr uint8_t kVersion = 5;          // The version with a 256-entry palette trailer
constexpr uint8_t kRunLengthEncoding = 1;  // The only encoding PCX defines
constexpr uint8_t kBitsPerPixel = 8;     // One byte per pixel
constexpr uint8_t kPlanes = 1;           // A single grey plane
constexpr uint16_t kGreyPalette = 2;     // Palette type: greyscale
constexpr uint16_t kDotsPerInch = 72;    // Nominal resolution; no reader uses it
constexpr int kMaxRun = 63;              // Longest run one count byte can hold
constexpr uint8_t kRunMarker = 192;      // A count byte is 192 + run length

static void PutWord(std::vector<uint8_t>& bytes, int at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<uint8_t> EncodePcxHeader(int width, int height) {
  std::vector<uint8_t> header(kPcxHeaderBytes, 0);
  header[0] = kManufacturer;
  header[1] = kVersion;
  header[2] = kRunLengthEncoding;
  header[3] = kBitsPerPixel;
  PutWord(header, 4, 0);
  PutWord(header, 6, 0);
  PutWord(header, 8, width - 1);
  PutWord(header, 10, height - 1);
  PutWord(header, 12, kDotsPerInch);
  PutWord(header, 14, kDotsPerInch);
  header[65] = kPlanes;
  PutWord(header, 66, width);
  PutWord(header, 68, kGreyPalette);
  return header;
}

std::vector<uint8_t> EncodePcxRow(const uint8_t* pixels, int width) {
  std::vector<uint8_t> bytes;
  int x = 0;
  while (x < width) {
    const uint8_t v = pixels[x];
    int run = 1;
    while (x + run < width && run < kMaxRun && pixels[x + run] == v) ++run;
    // A lone value below 192 stands for itself; anything else needs a count byte.
    if (run == 1 && v < kRunMarker) {
      bytes.push_back(v);
    } else {
      bytes.push_back(static_cast<uint8_t>(kRunMarker + run));
      bytes.push_back(v);
    }
    x += run;
  }
  return bytes;
}

std::vector<uint8_t> EncodePcxTrailer() {
  std::vector<uint8_t> trailer;
  trailer.reserve(kPcxTrailerBytes);
  trailer.push_back(kPcxPaletteMark);
  for (int i = 0; i < 256; ++i) {
    for (int channel = 0; channel < 3; ++channel) trailer.push_back(static_cast<uint8_t>(i));
  }
  return trailer;
}

std::vector<uint8_t> EncodePcx(const uint8_t* pixels, int width, int height) {
  std::vector<uint8_t> file = EncodePcxHeader(width, height);
  for (int y = 0; y < height; ++y) {
    const std::vector<uint8_t> row = EncodePcxRow(pixels + static_cast<size_t>(y) * width, width);
    file.insert(file.end(), row.begin(), row.end());
  }
  const std::vector<uint8_t> trailer = EncodePcxTrailer();
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Written beside the file and renamed over it when complete, so a failed or interrupted
  // run never leaves a cut picture under the real name.
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}
