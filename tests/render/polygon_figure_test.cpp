#include "render/polygon_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "common/numbers.h"
#include "driver/initial_values.h"
#include "plain_figure.h"
#include "show/show_values.h"

namespace {

struct Chord {
  int32_t x0, y0, x1, y1;
  bool operator==(const Chord&) const = default;
};

std::vector<Chord> Recorded;  // Every chord asked of DrawLine, in order

std::ostream& operator<<(std::ostream& out, const Chord& c) {
  return out << "(" << c.x0 << "," << c.y0 << ")->(" << c.x1 << "," << c.y1 << ")";
}

}  // namespace

// This binary's DrawLine: it stands in for the rasteriser of the library (a link seam) and
// records the chords, which fixes every pixel the figure writes and their order.
void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t, Pixel*) {
  Recorded.push_back({x0, y0, x1, y1});
}

namespace {

struct FigureArgs {
  int32_t depth, multiplier, radius, count;
  double divisor;
  int32_t centreX, centreY;
  int32_t elapsed;
};

std::string Describe(const FigureArgs& a) {
  std::ostringstream out;
  out << "depth " << a.depth << " multiplier " << a.multiplier << " radius " << a.radius << " count " << a.count
      << " divisor " << a.divisor << " centre (" << a.centreX << "," << a.centreY << ") ElapsedMs " << a.elapsed;
  return out.str();
}

std::vector<Chord> Chords(const FigureArgs& a) {
  ElapsedMs = a.elapsed;
  Recorded.clear();
  DrawFigure(a.depth, a.multiplier, a.radius, a.count, a.divisor, nullptr, a.centreX, a.centreY, 0);
  return Recorded;
}

std::vector<Chord> PlainChords(const FigureArgs& a) {
  ElapsedMs = a.elapsed;
  Recorded.clear();
  PlainDrawFigure(a.depth, a.multiplier, a.radius, a.count, a.divisor, nullptr, a.centreX, a.centreY, 0);
  return Recorded;
}

class DrawFigureTest : public ::testing::Test {
 protected:
  void SetUp() override { SetInitialValues(false); }
};

TEST_F(DrawFigureTest, SevenPointStarInChordOrder) {
  // Points 2, 3, 4 and 5 have negative offsets that truncate toward zero (-22.2 -> -22, -90.1 -> -90).
  const int32_t px[] = {612, 574, 490, 422, 422, 490, 574};
  const int32_t py[] = {384, 462, 481, 427, 341, 287, 306};
  const std::pair<int, int> order[] = {{0, 2}, {0, 5}, {1, 6}, {1, 3}, {2, 4}, {3, 5}, {4, 6}};
  std::vector<Chord> expected;
  for (const auto& [p, q] : order) expected.push_back({px[p], py[p], px[q], py[q]});

  for (const double divisor : {1.0, 200 * kPi, -3.5}) {
    EXPECT_EQ(Chords({0, 2, 100, 3, divisor, 512, 384, 0}), expected) << "divisor " << divisor;
  }
}

TEST_F(DrawFigureTest, TruncatesOffsetsTowardZero) {
  // Point 0 sits at the base angle ElapsedMs / divisor; these angles give offsets of +-43.4 and +-90.09.
  struct Case {
    double angle;
    int32_t dx, dy;
  };
  const Case cases[] = {
      {std::acos(-0.434), -43, 90},
      {std::acos(0.434), 43, 90},
      {-std::acos(0.434), 43, -90},
      {-std::acos(-0.434), -43, -90},
  };
  for (const Case& c : cases) {
    const std::vector<Chord> chords = Chords({0, 2, 100, 3, 1000.0 / c.angle, 512, 384, 1000});
    ASSERT_FALSE(chords.empty());
    EXPECT_EQ(std::pair(chords[0].x0 - 512, chords[0].y0 - 384), std::pair(c.dx, c.dy)) << "angle " << c.angle;
  }
}

TEST_F(DrawFigureTest, DegenerateFiguresCollapseOrDrawNothing) {
  struct Case {
    FigureArgs args;
    size_t chords;  // How many chords, every one of them the single pixel at the centre
  };
  const Case cases[] = {
      {{0, 2, 0, 3, 200 * kPi, 100, 200, 5000}, 7},          // radius 0
      {{2, 2, 0, 5, 200 * kPi, 100, 200, 5000}, 133 * 11},  // radius 0, every level
      {{0, 2, 350, 7, 0.0, 512, 384, 0}, 15},               // divisor 0: 0 / 0
      {{2, 2, 43, 5, 0.0, 512, 384, 12345}, 133 * 11},     // divisor 0: x / 0, every level
      {{0, 2, 100, 4, -0.0, 512, 384, 777}, 9},             // divisor -0
      {{3, 0, 100, 5, 1.0, 512, 384, 0}, 0},                // multiplier 0
      {{3, 2, 100, 0, 1.0, 512, 384, 0}, 0},                // count 0
      {{3, 2, 100, -4, 1.0, 512, 384, 0}, 0},               // negative count
      {{3, -1, 100, 5, 1.0, 512, 384, 0}, 0},               // negative multiplier
  };
  for (const Case& c : cases) {
    const std::vector<Chord> chords = Chords(c.args);
    EXPECT_EQ(chords.size(), c.chords) << Describe(c.args);
    const Chord centre{c.args.centreX, c.args.centreY, c.args.centreX, c.args.centreY};
    for (const Chord& chord : chords) {
      ASSERT_EQ(chord, centre) << Describe(c.args);
    }
  }
}

TEST_F(DrawFigureTest, EveryPointCarriesOneSubFigure) {
  // N = 17 at depth 1: 18 stars; N = 11 at depth 2: 1 + 11 + 121 stars.
  EXPECT_EQ(Chords({1, 2, 40, 8, 200 * kPi, 512, 384, 1234}).size(), 18u * 17u);
  EXPECT_EQ(Chords({2, 2, 40, 5, 200 * kPi, 512, 384, 1234}).size(), 133u * 11u);
}

TEST_F(DrawFigureTest, OddPointCountClosesOneTurnPastPointZero) {
  // L = 5, N = 6: the last pass draws 3 -> 5 and 4 -> 6, with point 6 at base + 2 pi, then
  // sub-figures on points 4 and 3, so point 4 carries two (the first came in the pass i = 0).
  const FigureArgs args{1, 1, 100, 5, 700.0, 512, 384, 2100};
  const double base = 2100 / 700.0, step = (kPi + kPi) / 6;
  auto point = [&](int k) {
    return Chord{512 + TruncateToInt(100 * std::cos(k * step + base)),
                 384 + TruncateToInt(100 * std::sin(k * step + base)), 0, 0};
  };
  const std::vector<Chord> chords = Chords(args);
  ASSERT_EQ(chords.size(), 7u + 7u * 7u);
  // Chord 41: 3 chords, 3 sub-figures, 2 chords, 2 sub-figures and 3 -> 5 come before it.
  const Chord p4 = point(4), p6 = point(6);
  EXPECT_EQ(chords[41], (Chord{p4.x0, p4.y0, p6.x0, p6.y0}));
  // The sub-figures on point 4, at chords 10 and 42, are the same star.
  EXPECT_TRUE(std::equal(chords.begin() + 10, chords.begin() + 17, chords.begin() + 42));
  EXPECT_EQ(chords, PlainChords(args));
}

TEST_F(DrawFigureTest, SameChordsInSameOrderAsThePlainForm) {
  const int32_t depths[] = {0, 1, 2};
  const int32_t multipliers[] = {1, 2, 3};
  const int32_t counts[] = {-1, 0, 1, 2, 3, 5, 8};
  const int32_t radii[] = {0, 1, 7, 43, 307, 350};
  const double divisors[] = {200 * kPi, -200 * kPi, 0.0, 1.0, -3.5, 628.0};
  const int32_t times[] = {0, 1, 999, 123456, 250001};
  for (int32_t depth : depths)
    for (int32_t multiplier : multipliers)
      for (int32_t count : counts)
        for (int32_t radius : radii)
          for (double divisor : divisors)
            for (int32_t elapsed : times) {
              const FigureArgs args{depth, multiplier, radius, count, divisor, 512, 384, elapsed};
              const std::vector<Chord> chords = Chords(args);
              const std::vector<Chord> plain = PlainChords(args);
              ASSERT_EQ(chords, plain) << Describe(args);
            }
}

}  // namespace

namespace {

TEST_F(DrawFigureTest, LargeStarsMatchThePlainFormToo) {
  // Point counts around the size of the figure's point table, and far beyond it.
  struct Case {
    int32_t depth, multiplier, count;
  };
  const Case cases[] = {{1, 1, 61}, {1, 1, 62}, {1, 1, 63}, {1, 2, 31}, {1, 2, 32}, {1, 3, 21}, {0, 2, 500}};
  for (const Case& c : cases)
    for (const double divisor : {200 * kPi, -1.0, 0.0})
      for (const int32_t elapsed : {0, 4321}) {
        const FigureArgs args{c.depth, c.multiplier, 120, c.count, divisor, 512, 384, elapsed};
        ASSERT_EQ(Chords(args), PlainChords(args)) << Describe(args);
      }
}

}  // namespace
