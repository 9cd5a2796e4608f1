#include "render/odd_row_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "driver/initial_values.h"
#include "render/polygon_figure.h"
#include "show/show_values.h"
#include "vector_builds.h"

namespace {

constexpr Pixel kColour = 0x00C08040u;  // The figures' colour

// A figure at a time.
struct Figure {
  FigureArgs args;
  int32_t elapsed;
};

std::string Describe(const Figure& f) {
  const FigureArgs& a = f.args;
  std::ostringstream out;
  out << "depth " << a.depth << " multiplier " << a.multiplier << " radius " << a.radius << " count " << a.count
      << " divisor " << a.angleDivisor << " centre (" << a.centreX << "," << a.centreY << ") ElapsedMs " << f.elapsed;
  return out.str();
}

class OddRowFiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInitialValues(false);
    for (int i = 0; i < kFramePixels; ++i) sentinel_[i] = 0x5A000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }

  // Draws the figures, all at one time, with every build this processor runs and checks that
  // each sets the odd rows exactly as DrawFigure leaves them, and leaves the even rows alone.
  void ExpectOddRowsOfDrawFigure(const std::vector<FigureArgs>& figures, int32_t elapsed) {
    ElapsedMs = elapsed;
    std::vector<Pixel> drawn = sentinel_;
    for (const FigureArgs& f : figures) {
      DrawFigure(f.depth, f.multiplier, f.radius, f.count, f.angleDivisor, drawn.data(), f.centreX, f.centreY, kColour);
    }
    for (int y = 0; y < kFrameHeight; y += 2)
      std::copy_n(sentinel_.begin() + y * kFrameWidth, kFrameWidth, drawn.begin() + y * kFrameWidth);

    for (PassVectors build : {PassVectors::Plain, PassVectors::Avx2, PassVectors::Avx512}) {
      if (!RunsOrSaysSkipped(build)) continue;
      auto oddRows = std::make_unique<OddRowFigures>(build);
      std::vector<Pixel> painted = sentinel_;
      oddRows->Draw(painted.data(), kColour, figures);
      if (painted == drawn) continue;
      const auto at = std::mismatch(painted.begin(), painted.end(), drawn.begin()).first - painted.begin();
      FAIL() << "build " << static_cast<int>(build) << ", " << Describe({figures.back(), elapsed}) << ": pixel ("
             << at % kFrameWidth << "," << at / kFrameWidth << ") is " << painted[at] << ", DrawFigure leaves "
             << drawn[at];
    }
  }

  std::vector<Pixel> sentinel_ = std::vector<Pixel>(kFramePixels);
};

TEST_F(OddRowFiguresTest, FitsOnlyFiguresInsideTheFrame) {
  struct Case {
    Figure figure;
    bool fits;
  };
  const Case cases[] = {
      {{{2, 2, 43, 5, 1.0, 512, 384}, 0}, true},
      {{{0, 2, 350, 5, 1.0, 512, 384}, 0}, true},
      {{{0, 2, 100, 5, 1.0, 101, 384}, 0}, true},   // reaches column 1
      {{{0, 2, 100, 5, 1.0, 100, 384}, 0}, false},  // column 0 is not repainted by the background
      {{{0, 2, -100, 5, 1.0, 923, 384}, 0}, true},  // reaches column 1023
      {{{0, 2, -100, 5, 1.0, 924, 384}, 0}, false},
      {{{1, 2, 50, 5, 1.0, 512, 100}, 0}, true},  // reaches row 0
      {{{1, 2, 50, 5, 1.0, 512, 99}, 0}, false},
      {{{1, 2, 50, 5, 1.0, 512, 667}, 0}, true},  // reaches row 767
      {{{1, 2, 50, 5, 1.0, 512, 668}, 0}, false},
      {{{-1, 2, 10, 5, 1.0, 512, 384}, 0}, false},  // a negative depth never ends
      {{{0, 2, 10, 31, 1.0, 512, 384}, 0}, true},   // 63 points: the offset table's largest star
      {{{0, 1, 10, 63, 1.0, 512, 384}, 0}, false},
      {{{3, 2, 10, 0, 1.0, -5000, 384}, 0}, true},  // draws nothing, anywhere
      {{{3, 2, INT32_MIN, 5, 1.0, 512, 384}, 0}, false},
      {{{INT32_MAX, 2, 1, 5, 1.0, 512, 384}, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(OddRowFigures::Fits(c.figure.args), c.fits) << Describe(c.figure);
}

TEST_F(OddRowFiguresTest, SetsTheOddRowsDrawFigureLeaves) {
  // Stamped stars (radius up to 95), a star with its sub-figures stamped whole (reach up to 95),
  // and stars too large for either, drawn chord by chord; odd point counts; collapsed and degenerate figures.
  const Figure cases[] = {
      {{2, 2, 43, 5, -200 * kPi, 512, 384}, 1017},  // the show's deepest: stamped with its sub-figures
      {{2, 2, 47, 5, 200 * kPi, 512, 384}, 4321},   // the largest whose star and sub-figures stamp as one
      {{2, 2, 48, 5, 200 * kPi, 512, 384}, 4321},   // too large for that: each star stamped
      {{1, 2, 95, 4, -3.5, 400, 300}, 77},          // the largest stamped star
      {{1, 2, 96, 4, -3.5, 400, 300}, 77},          // drawn chord by chord
      {{3, 1, 20, 5, 628.0, 300, 500}, 250001},     // odd last, three levels
      {{2, 3, 30, 3, 1.0, 700, 200}, 31},
      {{0, 2, 350, 5, -200 * kPi, 512, 384}, 1017},
      {{0, 2, 307, 5, 200 * kPi, 512, 384}, 1017},
      {{2, 2, 0, 5, 200 * kPi, 512, 384}, 5000},  // radius 0: the centre alone
      {{2, 2, 43, 5, 0.0, 512, 384}, 12345},      // divisor 0: every point on the centre
      {{1, 2, 60, 8, -0.0, 512, 384}, 0},
      {{2, 2, 40, -3, 1.0, 512, 384}, 0},  // nothing
  };
  for (const Figure& f : cases) ExpectOddRowsOfDrawFigure({f.args}, f.elapsed);
  // The composer's three figures, drawn together.
  ExpectOddRowsOfDrawFigure(
      {{0, 2, 350, 5, -200 * kPi, 512, 384}, {0, 2, 307, 5, 200 * kPi, 512, 384}, {2, 2, 43, 5, -200 * kPi, 512, 384}},
      2222);
}

TEST_F(OddRowFiguresTest, RandomFiguresMatchDrawFigure) {
  std::mt19937 random(1215);
  const double divisors[] = {200 * kPi, -200 * kPi, 1.0, -3.5, 0.0, 777.7};
  int tried = 0;
  while (tried < 300) {
    FigureArgs f{};
    f.depth = static_cast<int32_t>(random() % 4);
    f.multiplier = static_cast<int32_t>(random() % 3) + 1;
    f.count = static_cast<int32_t>(random() % 10);
    f.radius = static_cast<int32_t>(random() % (f.depth == 0 ? 380 : 130)) - 10;
    f.angleDivisor = divisors[random() % 6];
    f.centreX = static_cast<int32_t>(random() % 1024);
    f.centreY = static_cast<int32_t>(random() % 768);
    if (!OddRowFigures::Fits(f)) continue;
    ++tried;
    ExpectOddRowsOfDrawFigure({f}, static_cast<int32_t>(random() % 300000));
    if (HasFatalFailure()) return;
  }
}

TEST_F(OddRowFiguresTest, EachDrawStartsAfresh) {
  auto oddRows = std::make_unique<OddRowFigures>();
  ElapsedMs = 100;
  std::vector<Pixel> frame = sentinel_;
  const FigureArgs deep{2, 2, 43, 5, 200 * kPi, 512, 384};
  oddRows->Draw(frame.data(), kColour, {&deep, 1});
  EXPECT_NE(frame, sentinel_);
  frame = sentinel_;
  oddRows->Draw(frame.data(), kColour, {});
  EXPECT_EQ(frame, sentinel_);
}

}  // namespace
