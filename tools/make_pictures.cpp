// Generates the eleven picture files of data/: the typeset text, the eye and the nine
// flash illustrations, each written as a greyscale PCX file.
//
//   make_pictures OUTPUT_DIR [NAME...]   NAME: text, background, flash0 .. flash8
//
// The text is set with FreeType in Noto Sans CJK; the rest is painted by our own code.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pcx_encoder.h"
#include "tools/picture_painting.h"

constexpr int kTextWidth = 1024;    // Columns of the text picture
constexpr int kTextHeight = 7161;   // Rows of the text picture
constexpr int kTextLeft = 24;       // Column of every line's leftmost ink
constexpr int kFirstTop = 17;       // Row of the first line's top ink
constexpr int kFirstInkHeight = 128;  // Ink rows of the first line
constexpr int kFirstInkWidth = 376;   // Ink columns of the first line (24..399)
constexpr int kMinGap = 40;         // Fewest ink-free rows between two lines
constexpr int kMaxGap = 50;         // Most ink-free rows between two lines
constexpr int kMinLineHeight = 110;  // Fewest ink rows a line may have
constexpr int kMaxLineHeight = 130;  // Most ink rows a line may have
constexpr int kBottomMargin = 20;    // Least ink-free rows below the last line
constexpr uint8_t kFullCoverage = 255;  // Coverage that makes a pixel ink (value 0)
constexpr const char* kFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// Words of light, stars, night and dreams, one per line, each distinct.
static const char* const kLines[] = {
    "星月夜",       "夜空の光",     "流れ星",       "月の光",       "夢の中で",     "天の川",
    "光る夢",       "真夜中の星",   "静かな夜",     "星の輝き",     "夢見る心",     "夜明けの光",
    "月明かり",     "遠い星",       "眠りの夢",     "夜の風",       "星座の物語",   "光の道",
    "夢のかけら",   "夜の静けさ",   "満天の星",     "星降る夜",     "光の粒",       "夢の続き",
    "銀河の果て",   "朝までの夢",   "夜空に願う",   "星に願いを",   "月夜の夢",     "宵の明星",
    "夜の帳",       "光と影",       "明けの明星",   "夢路",         "星の歌",       "夜更け",
    "白い光",       "星影",         "夢の国",       "蛍の光",       "青い月",       "おやすみの夢",
};
constexpr int kLineCount = static_cast<int>(sizeof(kLines) / sizeof(kLines[0]));

// The coverage of one typeset line and the box of its ink.
struct LineImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
  int inkLeft = 0, inkTop = 0, inkRight = -1, inkBottom = -1;  // Inclusive; empty when right < left
};

static std::vector<char32_t> DecodeUtf8(const char* text) {
  std::vector<char32_t> codes;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s != 0) {
    char32_t c = *s;
    int extra = 0;
    if (c >= 0xF0) { c &= 0x07; extra = 3; }
    else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
    else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
    ++s;
    for (int i = 0; i < extra && *s != 0; ++i, ++s) c = (c << 6) | (*s & 0x3F);
    codes.push_back(c);
  }
  return codes;
}

// Sets text at a character size of sizeX x sizeY 26.6 pixels into a fresh canvas.
static LineImage TypesetLine(FT_Face face, const char* text, int sizeX, int sizeY) {
  FT_Set_Char_Size(face, sizeX, sizeY, 72, 72);
  const std::vector<char32_t> codes = DecodeUtf8(text);
  LineImage line;
  const int margin = sizeY / 64;
  line.width = static_cast<int>(codes.size()) * (sizeX / 64 + 8) + 2 * margin;
  line.height = 3 * margin;
  line.coverage.assign(static_cast<size_t>(line.width) * line.height, 0);
  const int baseline = 2 * margin;
  FT_Pos pen = margin * 64;
  for (const char32_t code : codes) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int originX = static_cast<int>(pen >> 6) + slot->bitmap_left;
    const int originY = baseline - slot->bitmap_top;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      for (unsigned c = 0; c < bitmap.width; ++c) {
        const int x = originX + static_cast<int>(c);
        const int y = originY + static_cast<int>(r);
        if (x < 0 || y < 0 || x >= line.width || y >= line.height) continue;
        uint8_t& cell = line.coverage[static_cast<size_t>(y) * line.width + x];
        cell = std::max(cell, bitmap.buffer[r * bitmap.pitch + c]);
      }
    }
    pen += slot->advance.x;
  }
  line.inkLeft = line.width;
  line.inkTop = line.height;
  for (int y = 0; y < line.height; ++y) {
    for (int x = 0; x < line.width; ++x) {
      if (line.coverage[static_cast<size_t>(y) * line.width + x] != kFullCoverage) continue;
      line.inkLeft = std::min(line.inkLeft, x);
      line.inkRight = std::max(line.inkRight, x);
      line.inkTop = std::min(line.inkTop, y);
      line.inkBottom = std::max(line.inkBottom, y);
    }
  }
  return line;
}

static int InkHeight(const LineImage& line) { return line.inkBottom - line.inkTop + 1; }
static int InkWidth(const LineImage& line) { return line.inkRight - line.inkLeft + 1; }

// Finds the character size whose first line has exactly the ink box the overlay expects.
static bool FitFirstLine(FT_Face face, int& sizeX, int& sizeY) {
  for (sizeY = 100 * 64; sizeY < 180 * 64; sizeY += 4) {
    if (InkHeight(TypesetLine(face, kLines[0], sizeY, sizeY)) == kFirstInkHeight) break;
  }
  for (int spread = 0; spread < 64 * 8; spread += 4) {
    for (const int candidateY : {sizeY + spread, sizeY - spread}) {
      for (sizeX = 80 * 64; sizeX < 200 * 64; sizeX += 4) {
        const LineImage line = TypesetLine(face, kLines[0], sizeX, candidateY);
        if (InkWidth(line) > kFirstInkWidth) break;
        if (InkWidth(line) == kFirstInkWidth && InkHeight(line) == kFirstInkHeight) {
          sizeY = candidateY;
          return true;
        }
      }
    }
  }
  return false;
}

static bool MakeText(FT_Face face, std::vector<uint8_t>& pixels) {
  int sizeX = 0, sizeY = 0;
  if (!FitFirstLine(face, sizeX, sizeY)) {
    std::fprintf(stderr, "make_pictures: no character size fits the first line\n");
    return false;
  }
  std::vector<LineImage> lines;
  int inkRows = 0;
  for (int i = 0; i < kLineCount; ++i) {
    lines.push_back(TypesetLine(face, kLines[i], sizeX, sizeY));
    const int height = InkHeight(lines.back());
    if (height < kMinLineHeight || height > kMaxLineHeight || kTextLeft + InkWidth(lines.back()) > kTextWidth - 20) {
      std::fprintf(stderr, "make_pictures: line %d is %d x %d ink pixels\n", i, InkWidth(lines.back()), height);
      return false;
    }
    inkRows += height;
  }
  const int gap = std::min(kMaxGap, (kTextHeight - kFirstTop - kBottomMargin - inkRows) / (kLineCount - 1));
  if (gap < kMinGap) {
    std::fprintf(stderr, "make_pictures: the lines leave gaps of only %d rows\n", gap);
    return false;
  }

  pixels.assign(static_cast<size_t>(kTextWidth) * kTextHeight, 255);
  int top = kFirstTop;
  for (const LineImage& line : lines) {
    const int shiftX = kTextLeft - line.inkLeft;
    const int shiftY = top - line.inkTop;
    for (int y = 0; y < line.height; ++y) {
      for (int x = 0; x < line.width; ++x) {
        const uint8_t coverage = line.coverage[static_cast<size_t>(y) * line.width + x];
        const int tx = x + shiftX, ty = y + shiftY;
        if (coverage == 0 || tx < 0 || ty < 0 || tx >= kTextWidth || ty >= kTextHeight) continue;
        uint8_t& cell = pixels[static_cast<size_t>(ty) * kTextWidth + tx];
        cell = std::min<uint8_t>(cell, static_cast<uint8_t>(255 - coverage));
      }
    }
    top += InkHeight(line) + gap;
  }
  std::printf("text: size %.2f x %.2f px, %d ink rows, gaps of %d rows\n", sizeX / 64.0, sizeY / 64.0, inkRows, gap);
  return true;
}

static bool Wanted(const std::vector<std::string>& names, const std::string& name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

static bool Save(const std::string& directory, const std::string& name, const std::vector<uint8_t>& pixels,
                 int width, int height) {
  const std::vector<uint8_t> file = EncodePcx(pixels.data(), width, height);
  const std::string path = directory + "/" + name + ".pcx";
  if (!WriteFileBytes(path, file)) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), file.size());
  return true;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_pictures OUTPUT_DIR [text|background|flash0..flash8 ...]\n");
    return 2;
  }
  const std::string directory = argv[1];
  const std::vector<std::string> names(argv + 2, argv + argc);
  bool ok = true;

  if (Wanted(names, "text")) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0) {
      std::fprintf(stderr, "make_pictures: cannot open the font %s\n", kFontPath);
      return 1;
    }
    std::vector<uint8_t> pixels;
    ok = MakeText(face, pixels) && Save(directory, "text", pixels, kTextWidth, kTextHeight) && ok;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  if (Wanted(names, "background")) {
    ok = Save(directory, "background", PaintEye(), kPaintWidth, kPaintHeight) && ok;
  }
  for (int k = 0; k < kFlashCount; ++k) {
    const std::string name = "flash" + std::to_string(k);
    if (Wanted(names, name)) ok = Save(directory, name, PaintFlash(k), kPaintWidth, kPaintHeight) && ok;
  }
  return ok ? 0 : 1;
}
