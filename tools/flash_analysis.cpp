#include "tools/flash_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

constexpr double kLuminanceRed = 0.2126;    // Weights of linear R, G and B in relative luminance
constexpr double kLuminanceGreen = 0.7152;
constexpr double kLuminanceBlue = 0.0722;
constexpr int kLevels = 256;                // Values of an 8-bit channel

// The linear value of an 8-bit sRGB channel value, 0..1.
static double LinearChannel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(int r, int g, int b) {
  return kLuminanceRed * LinearChannel(r) + kLuminanceGreen * LinearChannel(g) + kLuminanceBlue * LinearChannel(b);
}

double RedMeasure(int r, int g, int b) {
  const double red = LinearChannel(r);
  const double sum = red + LinearChannel(g) + LinearChannel(b);
  if (!(sum > 0.0) || red < kSaturatedRedRatio * sum) return 0.0;
  return std::max(0.0, (red - LinearChannel(g) - LinearChannel(b)) * kRedMeasureScale);
}

bool OverFlashLimit(int transitions) { return transitions > kFlashesPerSecondLimit * kTransitionsPerFlash; }

// The per-channel tables of one frame's pass: luminance weights and linear values as floats.
struct ChannelTables {
  std::array<float, kLevels> red, green, blue, linear;
};

static const ChannelTables& Tables() {
  static const ChannelTables tables = [] {
    ChannelTables t;
    for (int v = 0; v < kLevels; ++v) {
      const double linear = LinearChannel(v);
      t.red[v] = static_cast<float>(kLuminanceRed * linear);
      t.green[v] = static_cast<float>(kLuminanceGreen * linear);
      t.blue[v] = static_cast<float>(kLuminanceBlue * linear);
      t.linear[v] = static_cast<float>(linear);
    }
    return t;
  }();
  return tables;
}

bool StartFlashAnalysis(FlashAnalysis& analysis, int width, int height, int fps, std::string& error) {
  // The area's sides scale with the frame; a frame too small for a one-pixel area has none.
  const int areaWidth = static_cast<int>(static_cast<int64_t>(kFlashAreaWidth) * width / kReferenceWidth);
  const int areaHeight = static_cast<int>(static_cast<int64_t>(kFlashAreaHeight) * height / kReferenceHeight);
  if (width > kMaxFrameSide || height > kMaxFrameSide || areaWidth < 1 || areaHeight < 1) {
    // The smallest sides whose area is a pixel.
    const int leastWidth = (kReferenceWidth + kFlashAreaWidth - 1) / kFlashAreaWidth;
    const int leastHeight = (kReferenceHeight + kFlashAreaHeight - 1) / kFlashAreaHeight;
    error = "frames of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be analysed: they must be " +
            "at least " + std::to_string(leastWidth) + "x" + std::to_string(leastHeight) + " and at most " +
            std::to_string(kMaxFrameSide) + " a side";
    return false;
  }
  if (fps < 1 || fps > kMaxAnalysedFps) {
    error = "the frame rate must be 1 to " + std::to_string(kMaxAnalysedFps) + ", not " + std::to_string(fps);
    return false;
  }
  analysis = FlashAnalysis{};
  analysis.width = width;
  analysis.height = height;
  analysis.fps = fps;
  analysis.areaPixels = areaWidth * areaHeight;
  analysis.fieldWidth = std::min(width, static_cast<int>(static_cast<int64_t>(kFieldWidth) * width / kReferenceWidth));
  analysis.fieldHeight =
      std::min(height, static_cast<int>(static_cast<int64_t>(kFieldHeight) * height / kReferenceHeight));
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  analysis.general.assign(pixels, TransitionTrack{0.0f, 0.0f, 0});
  analysis.red.assign(pixels, TransitionTrack{0.0f, 0.0f, 0});
  analysis.generalCount.assign(pixels, 0);
  analysis.redCount.assign(pixels, 0);
  const size_t planeBytes = (pixels + 7) / 8;
  analysis.generalRing.assign(planeBytes * static_cast<size_t>(fps), 0);
  analysis.redRing.assign(planeBytes * static_cast<size_t>(fps), 0);
  analysis.sums.assign((static_cast<size_t>(width) + 1) * (static_cast<size_t>(height) + 1), 0);
  analysis.previous.assign(pixels * 3, 0);
  return true;
}

// Follows one value of a pixel; true when it makes a transition: a move of at least
// (inclusive) or more than threshold away from the last extreme against the last
// transition's direction, whose darker state lies below darkLimit.
template <bool kInclusive>
static inline bool Step(TransitionTrack& t, float value, float threshold, float darkLimit) {
  const auto reaches = [threshold](float change) { return kInclusive ? change >= threshold : change > threshold; };
  if (t.direction > 0) {
    // After a rise: a fall from the running maximum.
    if (value > t.high) {
      t.high = value;
    } else if (reaches(t.high - value) && value < darkLimit) {
      t.direction = -1;
      t.low = value;
      return true;
    }
    return false;
  }
  if (t.direction < 0) {
    // After a fall: a rise from the running minimum.
    if (value < t.low) {
      t.low = value;
    } else if (reaches(value - t.low) && t.low < darkLimit) {
      t.direction = 1;
      t.high = value;
      return true;
    }
    return false;
  }
  // Before the first transition either way counts, from the extremes seen so far.
  if (reaches(value - t.low) && t.low < darkLimit) {
    t.direction = 1;
    t.high = value;
    return true;
  }
  if (reaches(t.high - value) && value < darkLimit) {
    t.direction = -1;
    t.low = value;
    return true;
  }
  t.low = std::min(t.low, value);
  t.high = std::max(t.high, value);
  return false;
}

// Fills the summed-area table of the pixels whose count reaches least; true when some
// 10-degree field holds at least an area's worth of them.
static bool AreaReaches(FlashAnalysis& a, const std::vector<uint16_t>& counts, int least) {
  const size_t stride = static_cast<size_t>(a.width) + 1;
  uint32_t* sums = a.sums.data();
  for (int y = 0; y < a.height; ++y) {
    const uint16_t* row = counts.data() + static_cast<size_t>(y) * a.width;
    const uint32_t* above = sums + static_cast<size_t>(y) * stride;
    uint32_t* here = sums + static_cast<size_t>(y + 1) * stride;
    uint32_t run = 0;
    for (int x = 0; x < a.width; ++x) {
      run += row[x] >= least ? 1u : 0u;
      here[x + 1] = above[x + 1] + run;
    }
  }
  const uint32_t area = static_cast<uint32_t>(a.areaPixels);
  for (int y = 0; y + a.fieldHeight <= a.height; ++y) {
    const uint32_t* top = sums + static_cast<size_t>(y) * stride;
    const uint32_t* bottom = sums + static_cast<size_t>(y + a.fieldHeight) * stride;
    for (int x = 0; x + a.fieldWidth <= a.width; ++x) {
      if (bottom[x + a.fieldWidth] - bottom[x] - top[x + a.fieldWidth] + top[x] >= area) return true;
    }
  }
  return false;
}

// The most transitions that an area's worth of pixels in one field all reach.
static int WorstAreaCount(FlashAnalysis& a, const std::vector<uint16_t>& counts) {
  // Over the whole frame first: no field holds more pixels of a count than the frame does.
  std::vector<int> histogram(static_cast<size_t>(a.fps) + 2, 0);
  for (uint16_t c : counts) ++histogram[c];
  int upper = 0;
  int reaching = 0;
  for (int n = a.fps + 1; n > 0; --n) {
    reaching += histogram[static_cast<size_t>(n)];
    if (reaching >= a.areaPixels) {
      upper = n;
      break;
    }
  }
  if (upper == 0 || AreaReaches(a, counts, upper)) return upper;
  // Reaching holds for 0 and not for upper; halve the gap.
  int lower = 0;
  while (upper - lower > 1) {
    const int middle = lower + (upper - lower) / 2;
    if (AreaReaches(a, counts, middle)) {
      lower = middle;
    } else {
      upper = middle;
    }
  }
  return lower;
}

FlashCounts AnalyseFrame(FlashAnalysis& a, const uint8_t* rgb) {
  const ChannelTables& t = Tables();
  const size_t pixels = a.general.size();
  const size_t planeBytes = (pixels + 7) / 8;
  const size_t plane = static_cast<size_t>(a.frames % a.fps) * planeBytes;
  // The plane of this frame's slot holds the transitions of the frame one second back,
  // which leave the window now.
  uint8_t* generalBits = a.generalRing.data() + plane;
  uint8_t* redBits = a.redRing.data() + plane;
  const bool first = a.frames == 0;
  constexpr float kNoDarkLimit = 2.0f;  // Red transitions have no darker-state condition
  const float redScale = static_cast<float>(kRedMeasureScale);
  const float saturated = static_cast<float>(kSaturatedRedRatio);
  for (size_t byte = 0; byte < planeBytes; ++byte) {
    uint8_t newGeneral = 0;
    uint8_t newRed = 0;
    const uint8_t oldGeneral = generalBits[byte];
    const uint8_t oldRed = redBits[byte];
    const size_t end = std::min(pixels, byte * 8 + 8);
    // A pixel that keeps its colour makes no transition and leaves its track as it was, so
    // eight of them with nothing leaving the window need no work.
    if (!first && (oldGeneral | oldRed) == 0 &&
        std::memcmp(rgb + byte * 24, a.previous.data() + byte * 24, (end - byte * 8) * 3) == 0) {
      continue;
    }
    for (size_t p = byte * 8; p < end; ++p) {
      const uint8_t r = rgb[3 * p], g = rgb[3 * p + 1], b = rgb[3 * p + 2];
      const float luminance = t.red[r] + t.green[g] + t.blue[b];
      const float linearRed = t.linear[r];
      const float sum = linearRed + t.linear[g] + t.linear[b];
      const float measure =
          sum > 0.0f && linearRed >= saturated * sum ? std::max(0.0f, (linearRed - t.linear[g] - t.linear[b]) * redScale)
                                                     : 0.0f;
      const unsigned bit = static_cast<unsigned>(p - byte * 8);
      if (first) {
        a.general[p] = TransitionTrack{luminance, luminance, 0};
        a.red[p] = TransitionTrack{measure, measure, 0};
        continue;
      }
      if (Step<true>(a.general[p], luminance, kGeneralTransition, kDarkerStateLimit)) newGeneral |= 1u << bit;
      if (Step<false>(a.red[p], measure, kRedTransition, kNoDarkLimit)) newRed |= 1u << bit;
      a.generalCount[p] = static_cast<uint16_t>(a.generalCount[p] + ((newGeneral >> bit) & 1u) - ((oldGeneral >> bit) & 1u));
      a.redCount[p] = static_cast<uint16_t>(a.redCount[p] + ((newRed >> bit) & 1u) - ((oldRed >> bit) & 1u));
    }
    generalBits[byte] = newGeneral;
    redBits[byte] = newRed;
  }
  std::memcpy(a.previous.data(), rgb, pixels * 3);
  ++a.frames;
  FlashCounts counts;
  counts.general = WorstAreaCount(a, a.generalCount);
  counts.red = WorstAreaCount(a, a.redCount);
  return counts;
}
