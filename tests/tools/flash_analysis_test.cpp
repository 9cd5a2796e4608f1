// The flash analysis on small synthetic sequences that sit just inside and just outside
// each threshold: the change of luminance, the darker state, the count in one second,
// the area, and the saturated-red rule.

#include "tools/flash_analysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Colour {
  int r, g, b;
};

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kRed{255, 0, 0};

// A rectangle of a frame.
struct Box {
  int x, y, width, height;
};

// One sequence: a still background with boxes that show one colour or the other.
struct Sequence {
  int width = 64;
  int height = 48;
  int fps = 60;
  int frames = 120;
  Colour background = kBlack;
  std::vector<Box> boxes;
  // The colour of the boxes in frame n.
  std::function<Colour(int)> colourAt;
};

// Runs the sequence; the worst counts of all its windows.
FlashCounts Worst(const Sequence& s) {
  FlashAnalysis analysis;
  std::string error;
  EXPECT_TRUE(StartFlashAnalysis(analysis, s.width, s.height, s.fps, error)) << error;
  std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * s.height * 3);
  FlashCounts worst;
  for (int n = 0; n < s.frames; ++n) {
    for (size_t p = 0; p < rgb.size() / 3; ++p) {
      rgb[3 * p] = static_cast<uint8_t>(s.background.r);
      rgb[3 * p + 1] = static_cast<uint8_t>(s.background.g);
      rgb[3 * p + 2] = static_cast<uint8_t>(s.background.b);
    }
    const Colour c = s.colourAt(n);
    for (const Box& box : s.boxes) {
      for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
          uint8_t* px = &rgb[(static_cast<size_t>(y) * s.width + x) * 3];
          px[0] = static_cast<uint8_t>(c.r);
          px[1] = static_cast<uint8_t>(c.g);
          px[2] = static_cast<uint8_t>(c.b);
        }
      }
    }
    const FlashCounts counts = AnalyseFrame(analysis, rgb.data());
    worst.general = std::max(worst.general, counts.general);
    worst.red = std::max(worst.red, counts.red);
  }
  return worst;
}

// Boxes switching between a and b every `every` frames.
std::function<Colour(int)> Toggle(Colour a, Colour b, int every) {
  return [=](int n) { return (n / every) % 2 == 0 ? a : b; };
}

// The grey whose luminance lies closest above (or, with below, under) target.
int GreyNear(double target, bool below) {
  for (int v = 0; v < 256; ++v) {
    if (RelativeLuminance(v, v, v) >= target) return below ? v - 1 : v;
  }
  return 255;
}

Box Whole(const Sequence& s) { return Box{0, 0, s.width, s.height}; }

}  // namespace

TEST(FlashAnalysis, LuminanceAndRedMeasureFollowTheDefinitions) {
  EXPECT_DOUBLE_EQ(RelativeLuminance(0, 0, 0), 0.0);
  EXPECT_NEAR(RelativeLuminance(255, 255, 255), 1.0, 1e-12);
  EXPECT_NEAR(RelativeLuminance(255, 0, 0), 0.2126, 1e-12);
  EXPECT_NEAR(RelativeLuminance(10, 10, 10), 10 / 255.0 / 12.92, 1e-12);  // The straight part of the curve
  EXPECT_NEAR(RedMeasure(255, 0, 0), 320.0, 1e-9);
  EXPECT_DOUBLE_EQ(RedMeasure(0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(RedMeasure(255, 255, 255), 0.0);
  // R / (R + G + B) of linear values: 0.8 is saturated, a little less is not.
  EXPECT_GT(RedMeasure(255, 99, 99), 0.0);
  EXPECT_DOUBLE_EQ(RedMeasure(255, 140, 140), 0.0);
  EXPECT_FALSE(OverFlashLimit(6));
  EXPECT_TRUE(OverFlashLimit(7));
}

TEST(FlashAnalysis, CountsAgainstEachThreshold) {
  // Flashes are half the transitions; three flashes a second are six transitions.
  const int darkGrey = 40;
  const double darkLuminance = RelativeLuminance(darkGrey, darkGrey, darkGrey);
  const int tenthAbove = GreyNear(darkLuminance + 0.1, false);
  const int underTenth = GreyNear(darkLuminance + 0.1, true);
  const int bright = GreyNear(0.8, false);        // Darker state 0.8 or more: no transition
  const int brightUnder = GreyNear(0.8, true);    // Darker state just under 0.8
  const Colour brightTop{255, 255, 255};
  const Colour dim{darkGrey, darkGrey, darkGrey};
  // The red measure 320 * R of a pure red: a change of just over and just under 20.
  int redOver = 0;
  while (RedMeasure(redOver, 0, 0) <= 20.0) ++redOver;
  const int redUnder = redOver - 1;
  // A saturated red and a dull one of the same luminance change.
  const Colour dull{255, 170, 170};

  struct Case {
    const char* name;
    std::function<void(Sequence&)> make;
    int general;
    int red;
  } cases[] = {
      {"whole frame black/white, 3 flashes a second (every 10th frame)",
       [](Sequence& s) { s.colourAt = Toggle(kBlack, kWhite, 10); }, 6, 0},
      {"whole frame black/white, 3.5 flashes a second (every 9th frame)",
       [](Sequence& s) { s.colourAt = Toggle(kBlack, kWhite, 9); }, 7, 0},
      {"a change just over 0.1 flashing every frame",
       [=](Sequence& s) { s.colourAt = Toggle(dim, Colour{tenthAbove, tenthAbove, tenthAbove}, 1); }, 60, 0},
      // Found by a search: 0.1 or more counts, and these two are 0.1 apart to the bit in the
      // analysis's own float luminances (0.1000000004 in double).
      {"a change of exactly 0.1 flashing every frame",
       [](Sequence& s) { s.colourAt = Toggle(Colour{0x00, 0x01, 0x03}, Colour{0x14, 0x49, 0xdb}, 1); }, 60, 0},
      {"a change just under 0.1 flashing every frame",
       [=](Sequence& s) { s.colourAt = Toggle(dim, Colour{underTenth, underTenth, underTenth}, 1); }, 0, 0},
      {"darker state at 0.8: bright flicker is no flash",
       [=](Sequence& s) { s.colourAt = Toggle(Colour{bright, bright, bright}, brightTop, 1); }, 0, 0},
      {"darker state just under 0.8",
       [=](Sequence& s) { s.colourAt = Toggle(Colour{brightUnder, brightUnder, brightUnder}, brightTop, 1); }, 60,
       0},
      {"a slow fade up and down over two seconds: two transitions, 45 frames apart",
       [](Sequence& s) {
         s.frames = 240;
         s.colourAt = [](int n) {
           const int phase = n % 120;
           const int v = phase < 60 ? phase * 255 / 59 : (119 - phase) * 255 / 59;
           return Colour{v, v, v};
         };
       },
       2, 0},
      {"saturated red on black, 3.5 flashes a second",
       [](Sequence& s) { s.colourAt = Toggle(kBlack, kRed, 9); }, 7, 7},
      {"red measure changing by just over 20",
       [=](Sequence& s) { s.colourAt = Toggle(kBlack, Colour{redOver, 0, 0}, 1); }, 0, 60},
      {"red measure changing by just under 20",
       [=](Sequence& s) { s.colourAt = Toggle(kBlack, Colour{redUnder, 0, 0}, 1); }, 0, 0},
      {"a red short of saturated flashes as light only",
       [=](Sequence& s) { s.colourAt = Toggle(kBlack, dull, 1); }, 60, 0},
  };
  for (const Case& c : cases) {
    Sequence s;
    c.make(s);
    s.boxes = {Whole(s)};
    const FlashCounts worst = Worst(s);
    EXPECT_EQ(worst.general, c.general) << c.name;
    EXPECT_EQ(worst.red, c.red) << c.name;
  }
}

TEST(FlashAnalysis, AreaIsAQuarterOfATenDegreeFieldCombined) {
  // At 64 x 48 the area is 21 x 16 pixels and the field 42 x 32.
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    int general;
  } cases[] = {
      {"one box of the whole area", {{5, 5, 21, 16}}, 60},
      {"one box a column short", {{5, 5, 20, 16}}, 0},
      {"two halves inside one field", {{0, 0, 11, 16}, {30, 16, 10, 16}}, 60},
      {"two halves further apart than a field", {{0, 0, 11, 16}, {53, 32, 10, 16}}, 0},
      // Only the field in the last position, at the bottom right (22, 16), holds both.
      {"two halves filling the bottom-right field", {{22, 16, 11, 16}, {54, 32, 10, 16}}, 60},
  };
  for (const Case& c : cases) {
    Sequence s;
    s.boxes = c.boxes;
    s.colourAt = Toggle(kBlack, kWhite, 1);
    EXPECT_EQ(Worst(s).general, c.general) << c.name;
  }
}

TEST(FlashAnalysis, AreaAtTheGuidelinesOwnFrameSize) {
  // 341 x 256 of 1024 x 768 flashes; one column less does not.
  for (const int width : {341, 340}) {
    Sequence s;
    s.width = 1024;
    s.height = 768;
    s.fps = 8;
    s.frames = 9;
    s.boxes = {Box{600, 400, width, 256}};
    s.colourAt = Toggle(kBlack, kWhite, 1);
    EXPECT_EQ(Worst(s).general, width == 341 ? 8 : 0) << width;
  }
}

TEST(FlashAnalysis, RefusesWhatItCannotMeasure) {
  FlashAnalysis analysis;
  std::string error;
  EXPECT_FALSE(StartFlashAnalysis(analysis, 2, 2, 60, error));
  EXPECT_NE(error.find("at least"), std::string::npos) << error;
  EXPECT_FALSE(StartFlashAnalysis(analysis, 64, 48, 0, error));
  EXPECT_FALSE(StartFlashAnalysis(analysis, 64, 48, kMaxAnalysedFps + 1, error));
  EXPECT_TRUE(StartFlashAnalysis(analysis, 64, 48, kMaxAnalysedFps, error));
}
