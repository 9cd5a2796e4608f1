#include "resources/windows_resources.h"

#include <cstdio>

#include "resources/program_icon.h"

static std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A string literal of a resource script: quotes doubled, as rc and windres read them.
static std::string Quoted(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
  return quoted + "\"";
}

static std::string Box(int x, int y, int width, int height) {
  return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " + std::to_string(height);
}

std::string DialogResourceScript(const DialogTemplate& dialog) {
  std::string script = "// Made by tools/make_windows_resources from resources/dialog_templates.cpp: do not edit.\n" +
                       std::to_string(dialog.id) + " DIALOGEX " + Box(dialog.x, dialog.y, dialog.width, dialog.height) +
                       "\nSTYLE " + Hex(dialog.style) + "\nEXSTYLE " + Hex(dialog.exStyle) + "\nCAPTION " +
                       Quoted(dialog.caption) + "\nFONT " + std::to_string(dialog.fontPoints) + ", " +
                       Quoted(dialog.fontName) + ", " + std::to_string(dialog.fontWeight) + ", " +
                       std::to_string(dialog.fontItalic ? 1 : 0) + ", " + std::to_string(dialog.fontCharset) +
                       "\nBEGIN\n";
  for (int i = 0; i < dialog.controlCount; ++i) {
    const DialogControl& control = dialog.controls[i];
    // Both kinds are of the button class; the style bits say which.
    script += "  CONTROL " + Quoted(control.text) + ", " + std::to_string(control.id) + ", \"Button\", " +
              Hex(control.style) + ", " + Box(control.x, control.y, control.width, control.height) + ", " +
              Hex(control.exStyle) + "\n";
  }
  return script + "END\n";
}

static void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

static void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::vector<uint8_t> ProgramIconFile() {
  constexpr uint32_t kHeaderBytes = 40;                         // BITMAPINFOHEADER
  constexpr uint32_t kColourBytes = kProgramIconSize * kProgramIconSize * 4;
  constexpr uint32_t kMaskRowBytes = (kProgramIconSize + 31) / 32 * 4;  // 1 bit a pixel, rows of whole words
  constexpr uint32_t kMaskBytes = kMaskRowBytes * kProgramIconSize;
  constexpr uint32_t kImageOffset = 6 + 16;                     // After the directory and its one entry
  std::vector<uint32_t> pixels(kProgramIconSize * kProgramIconSize);
  PaintProgramIcon(pixels.data());

  std::vector<uint8_t> file;
  Put16(file, 0);  // Reserved
  Put16(file, 1);  // An icon, not a cursor
  Put16(file, 1);  // One image
  file.push_back(kProgramIconSize);
  file.push_back(kProgramIconSize);
  file.push_back(0);  // No palette
  file.push_back(0);
  Put16(file, 1);   // Colour planes
  Put16(file, 32);  // Bits a pixel
  Put32(file, kHeaderBytes + kColourBytes + kMaskBytes);
  Put32(file, kImageOffset);

  Put32(file, kHeaderBytes);
  Put32(file, kProgramIconSize);
  Put32(file, kProgramIconSize * 2);  // An icon's height counts the colour and the mask rows
  Put16(file, 1);
  Put16(file, 32);
  for (int i = 0; i < 6; ++i) Put32(file, 0);  // No compression, sizes and palette left to the reader
  // Rows bottom up, each pixel B, G, R, A: a 0xAARRGGBB word in little-endian order.
  for (int row = kProgramIconSize - 1; row >= 0; --row) {
    for (int column = 0; column < kProgramIconSize; ++column) Put32(file, pixels[row * kProgramIconSize + column]);
  }
  // The mask shows through where the colour image is transparent.
  for (int row = kProgramIconSize - 1; row >= 0; --row) {
    for (uint32_t byte = 0; byte < kMaskRowBytes; ++byte) {
      uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int column = static_cast<int>(byte * 8) + bit;
        if (column < kProgramIconSize && (pixels[row * kProgramIconSize + column] >> 24) == 0) bits |= 0x80 >> bit;
      }
      file.push_back(bits);
    }
  }
  return file;
}
