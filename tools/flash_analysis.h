#pragma once
// Counts the general flashes and red flashes of a sequence of frames, as the web's
// accessibility guideline (WCAG 2.x, success criterion 2.3.1) and broadcasting's
// (ITU-R BT.1702) define them: the analysis behind tools/flash_check.
//
// A pixel's relative luminance comes from its sRGB values. A general transition is a move
// of at least 0.1 away from the pixel's last extreme, the darker state below 0.8; a red
// transition is a move of more than 20 of the red measure (R - G - B) * 320 of linear
// values, counted only while the pixel is a saturated red (R / (R + G + B) at least 0.8).
// A flash is a pair of opposing transitions, so a pixel flashes more than three times in
// a second when it makes more than six transitions in it. Each frame ends a one-second
// window (fps frames); the window's count is the most transitions that pixels covering a
// quarter of a 10-degree field (341 x 256 of 1024 x 768) all reach inside one 10-degree
// field (682 x 512): flashing pixels need not touch, as the guideline combines their area.

#include <cstdint>
#include <string>
#include <vector>

constexpr float kGeneralTransition = 0.1f;   // Least luminance change that is a general transition
constexpr float kDarkerStateLimit = 0.8f;    // A transition's darker state lies below this luminance
constexpr double kSaturatedRedRatio = 0.8;   // Least R / (R + G + B) of a saturated red, linear values
constexpr double kRedMeasureScale = 320.0;   // The red measure is (R - G - B) times this
constexpr float kRedTransition = 20.0f;      // A red transition changes the red measure by more than this
constexpr int kFlashesPerSecondLimit = 3;    // More flashes than this in one second fail
constexpr int kTransitionsPerFlash = 2;      // A flash is a pair of opposing transitions
constexpr int kReferenceWidth = 1024;        // Frame width the guideline's areas are given for
constexpr int kReferenceHeight = 768;        // Frame height the guideline's areas are given for
constexpr int kFlashAreaWidth = 341;         // A quarter of a 10-degree field at the reference size
constexpr int kFlashAreaHeight = 256;
constexpr int kFieldWidth = 682;             // A 10-degree field at the reference size
constexpr int kFieldHeight = 512;
constexpr int kMaxAnalysedFps = 1000;        // Highest frame rate: kira-capture's own limit
constexpr int kMaxFrameSide = 16384;         // Largest width or height analysed

// Transitions in the worst area of the one-second window that ends at a frame.
struct FlashCounts {
  int general = 0;
  int red = 0;
};

// What one kind of transition remembers of a pixel.
struct TransitionTrack {
  float low;         // Before the first transition: the lowest value; after a fall: the running minimum
  float high;        // Before the first transition: the highest value; after a rise: the running maximum
  int8_t direction;  // 0 before the first transition, +1 after a rise, -1 after a fall
};

// The state of one analysis: the frames' size and rate and every pixel's tracks and counts.
struct FlashAnalysis {
  int width = 0;
  int height = 0;
  int fps = 0;
  int64_t frames = 0;                      // Frames analysed so far
  int areaPixels = 0;                      // Pixels of a quarter of a 10-degree field at this size
  int fieldWidth = 0;                      // A 10-degree field at this size
  int fieldHeight = 0;
  std::vector<TransitionTrack> general;    // One per pixel
  std::vector<TransitionTrack> red;        // One per pixel
  std::vector<uint16_t> generalCount;      // Transitions of each pixel in the window
  std::vector<uint16_t> redCount;
  std::vector<uint8_t> generalRing;        // fps planes of one bit a pixel: which frame made a transition
  std::vector<uint8_t> redRing;
  std::vector<uint32_t> sums;              // Summed-area table of the area search
  std::vector<uint8_t> previous;           // The frame before, to pass over pixels that kept their colour
};

// Sets analysis up for frames of width x height at fps; false with error set for sizes or rates it cannot take.
bool StartFlashAnalysis(FlashAnalysis& analysis, int width, int height, int fps, std::string& error);
// Takes the next frame (rows of 8-bit R, G, B) and returns the counts of the window that ends with it.
FlashCounts AnalyseFrame(FlashAnalysis& analysis, const uint8_t* rgb);
// Relative luminance of an sRGB colour, 0..1.
double RelativeLuminance(int r, int g, int b);
// The red measure (R - G - B) * 320 of an sRGB colour when it is a saturated red, else 0.
double RedMeasure(int r, int g, int b);
// True when a window's count of transitions is more flashes than a second may hold.
bool OverFlashLimit(int transitions);
