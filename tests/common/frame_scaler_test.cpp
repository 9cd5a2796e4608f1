// The frame scaler of the full screen and of --size: where the frame lies, which frame pixel each screen pixel
// shows, and the vector builds giving the plain loop's pixels.

#include "common/frame_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kUntouched = 0xDEADBEEF;  // Screen pixels the scaler must leave alone
constexpr int kPadding = 5;                  // Pixels past each screen row's end, never written

struct Screen {
  int width, height, stride;
  std::vector<uint32_t> pixels;
  Screen(int w, int h) : width(w), height(h), stride(w + kPadding), pixels(static_cast<size_t>(stride) * h, kUntouched) {}
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
};

// A frame whose every pixel differs from every other.
static std::vector<uint32_t> Pattern(int width, int height) {
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  for (size_t n = 0; n < frame.size(); ++n) frame[n] = static_cast<uint32_t>(n * 2654435761u) & 0xFFFFFF;
  return frame;
}

static std::string Describe(int sw, int sh, int tw, int th, bool integer) {
  return std::to_string(sw) + "x" + std::to_string(sh) + " on " + std::to_string(tw) + "x" + std::to_string(th) +
         (integer ? " integer" : "");
}

TEST(FrameScaler, PlacesTheFrameCentredAtItsShapeOrAWholeMultiple) {
  const struct {
    int targetWidth, targetHeight;
    bool integer;
    int left, top, width, height;
  } cases[] = {
      {1920, 1080, false, 240, 0, 1440, 1080},   // 16:9: bars left and right
      {1920, 1080, true, 448, 156, 1024, 768},   // 1x, bars on all sides
      {3840, 2160, false, 480, 0, 2880, 2160},
      {3840, 2160, true, 896, 312, 2048, 1536},  // 2x
      {1280, 1024, false, 0, 32, 1280, 960},     // 5:4: bars above and below
      {1024, 768, true, 0, 0, 1024, 768},
      {800, 600, true, 0, 0, 800, 600},          // Smaller than the frame: fitted as without it
      {1000, 100, false, 433, 0, 133, 100},
  };
  for (const auto& c : cases) {
    const FrameScaler scaler = MakeFrameScaler(1024, 768, c.targetWidth, c.targetHeight, c.integer, PassVectors::Plain);
    const std::string name = Describe(1024, 768, c.targetWidth, c.targetHeight, c.integer);
    EXPECT_EQ(scaler.left, c.left) << name;
    EXPECT_EQ(scaler.top, c.top) << name;
    EXPECT_EQ(scaler.width, c.width) << name;
    EXPECT_EQ(scaler.height, c.height) << name;
  }
}

TEST(FrameScaler, ShowsTheFramePixelUnderEachScreenPixelsCentreAndLeavesTheBars) {
  // 1440 columns for 1024: 1.40625 screen pixels a frame pixel, so rows and columns
  // repeat unevenly; every frame row and column is shown, in order. Every 45th screen
  // row and column has its centre on a border of two frame pixels and shows the first.
  const std::vector<uint32_t> frame = Pattern(1024, 768);
  Screen screen(1920, 1080);
  const FrameScaler scaler = MakeFrameScaler(1024, 768, screen.width, screen.height, false, PassVectors::Plain);
  ScaleFrame(scaler, frame.data(), 1024, screen.pixels.data(), screen.stride);
  for (int y = 0; y < screen.height; ++y) {
    const int row = ((2 * y + 1) * 768 - 1) / 2160;
    for (int x = 0; x < screen.width; ++x) {
      const bool inFrame = x >= 240 && x < 1680;
      const uint32_t expected = inFrame ? frame[row * 1024 + ((2 * (x - 240) + 1) * 1024 - 1) / 2880] : kUntouched;
      ASSERT_EQ(screen.At(x, y), expected) << "screen pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(scaler.rows.front(), 0);
  EXPECT_EQ(scaler.rows.back(), 767);
  EXPECT_EQ(scaler.columns.front(), 0);
  EXPECT_EQ(scaler.columns.back(), 1023);
  EXPECT_EQ(scaler.rows[22], 15);  // Centre 22.5 / 1.40625 = 16.0: on the border of rows 15 and 16
  EXPECT_EQ(scaler.columns[22], 15);
  for (size_t i = 1; i < scaler.columns.size(); ++i) ASSERT_LE(scaler.columns[i] - scaler.columns[i - 1], 1);
  for (size_t i = 1; i < scaler.rows.size(); ++i) ASSERT_LE(scaler.rows[i] - scaler.rows[i - 1], 1);

  ClearScreen(scaler, screen.pixels.data(), screen.stride);
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.stride; ++x) ASSERT_EQ(screen.At(x, y), x < screen.width ? 0u : kUntouched);
  }
}

TEST(FrameScaler, AWholeMultipleRepeatsEveryPixelEvenly) {
  const std::vector<uint32_t> frame = Pattern(1024, 768);
  Screen screen(3840, 2160);
  const FrameScaler scaler = MakeFrameScaler(1024, 768, screen.width, screen.height, true, PassVectors::Plain);
  ScaleFrame(scaler, frame.data(), 1024, screen.pixels.data(), screen.stride);
  for (int y = 0; y < 1536; ++y) {
    for (int x = 0; x < 2048; ++x) {
      ASSERT_EQ(screen.At(896 + x, 312 + y), frame[(y / 2) * 1024 + x / 2]) << "frame pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(screen.At(895, 312), kUntouched);
  EXPECT_EQ(screen.At(896, 311), kUntouched);
  EXPECT_EQ(screen.At(896 + 2048, 312), kUntouched);
  EXPECT_EQ(screen.At(896, 312 + 1536), kUntouched);
}

// Every vector build this processor runs gives the plain loop's pixels: frames narrower
// than a vector and wider, screens larger and smaller than the frame, at every width
// around a vector's edge, the 1024x768 frame on common screens.
TEST(FrameScaler, VectorBuildsGiveThePlainLoopsPixels) {
  struct Size {
    int width, height;
  };
  std::vector<std::pair<Size, Size>> cases;
  for (Size source : {Size{1, 1}, Size{7, 3}, Size{8, 6}, Size{15, 4}, Size{16, 12}, Size{17, 5}, Size{40, 30}}) {
    for (int width = 1; width <= 70; ++width) cases.push_back({source, Size{width, 1 + width % 9 * 3}});
  }
  for (Size target : {Size{1920, 1080}, Size{1280, 1024}, Size{2560, 1440}, Size{1366, 768}, Size{800, 600},
                      Size{3840, 2160}, Size{1023, 767}, Size{1025, 769}}) {
    cases.push_back({Size{1024, 768}, target});
  }
  int vectorBuilds = 0;
  for (PassVectors vectors : {PassVectors::Avx2, PassVectors::Avx512}) {
    if (!RunsPassVectors(vectors)) continue;
    ++vectorBuilds;
    for (const auto& [source, target] : cases) {
      const std::vector<uint32_t> frame = Pattern(source.width, source.height);
      for (bool integer : {false, true}) {
        const std::string name = Describe(source.width, source.height, target.width, target.height, integer) +
                                 ", vectors " + std::to_string(static_cast<int>(vectors));
        Screen plain(target.width, target.height), wide(target.width, target.height);
        const FrameScaler plainScaler =
            MakeFrameScaler(source.width, source.height, target.width, target.height, integer, PassVectors::Plain);
        const FrameScaler wideScaler =
            MakeFrameScaler(source.width, source.height, target.width, target.height, integer, vectors);
        ScaleFrame(plainScaler, frame.data(), source.width, plain.pixels.data(), plain.stride);
        ScaleFrame(wideScaler, frame.data(), source.width, wide.pixels.data(), wide.stride);
        ASSERT_EQ(wide.pixels, plain.pixels) << name;
        if (wideScaler.width >= source.width && source.width >= wideScaler.blockLanes) {
          // Enlarging, every whole block of the row goes through the vectors.
          EXPECT_EQ(wideScaler.vectorColumns, wideScaler.width / wideScaler.blockLanes * wideScaler.blockLanes) << name;
        }
      }
    }
  }
  if (vectorBuilds == 0) GTEST_SKIP() << "this processor runs no vector build";
}
