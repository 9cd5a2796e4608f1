// Gentle mode against the flash analysis: the show captured on the capture platform, each
// frame handed straight to the analysis. Plain captures flash over the thresholds in the
// flash passages, gentle ones stay within them everywhere, and both have the same trace:
// gentle mode changes only what the composer draws, and the trace records the show's
// values before it draws, so it owns no column of the trace.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture/frame_values.h"
#include "capture/trace_writer.h"
#include "driver/startup.h"
#include "ogg_fixture.h"
#include "platform/capture/capture_platform.h"
#include "render/gentle_flashes.h"
#include "tools/flash_analysis.h"

namespace {

constexpr int kFps = 60;             // kira-capture's own rate
constexpr int kSampleRate = 44100;   // Rate of the short track

// What a capture showed the analysis.
struct Capture {
  FlashCounts worst;                  // The worst window of the whole capture
  int64_t worstFrame = -1;            // The frame that ends it
  std::vector<int64_t> overFrames;    // Frames ending a window over the thresholds
  std::vector<std::string> traceRows;
  std::vector<bool> flashFrames;      // FlashFlag of each frame
};

// Runs the show on music for frames frames (0: to its own end), gentle or not.
Capture Run(const std::string& music, bool gentle, int64_t frames) {
  Capture capture;
  FlashAnalysis analysis;
  std::string error;
  EXPECT_TRUE(StartFlashAnalysis(analysis, kFrameWidth, kFrameHeight, kFps, error)) << error;
  std::vector<uint8_t> rgb(static_cast<size_t>(kFramePixels) * 3);
  GentleOption = gentle;
  CaptureConfig = CaptureSetup{};
  CaptureConfig.fps = kFps;
  CaptureConfig.lastFrame = frames > 0 ? frames - 1 : -1;
  CaptureConfig.musicPath = music;
  CaptureConfig.lock = [&capture](int64_t frame) {
    const FrameValues values = GatherFrameValues(frame);
    capture.traceRows.push_back(FormatTraceRow(values));
    capture.flashFrames.push_back(values.flashFlag);
  };
  CaptureConfig.present = [&](int64_t frame, const Pixel* pixels, int width, int height) {
    ASSERT_EQ(width, kFrameWidth);
    ASSERT_EQ(height, kFrameHeight);
    for (int p = 0; p < kFramePixels; ++p) {
      rgb[3 * static_cast<size_t>(p)] = static_cast<uint8_t>(pixels[p] >> 16);
      rgb[3 * static_cast<size_t>(p) + 1] = static_cast<uint8_t>(pixels[p] >> 8);
      rgb[3 * static_cast<size_t>(p) + 2] = static_cast<uint8_t>(pixels[p]);
    }
    const FlashCounts counts = AnalyseFrame(analysis, rgb.data());
    if (OverFlashLimit(counts.general) || OverFlashLimit(counts.red)) capture.overFrames.push_back(frame);
    if (std::max(counts.general, counts.red) > std::max(capture.worst.general, capture.worst.red)) {
      capture.worst = counts;
      capture.worstFrame = frame;
    }
  };
  ResetCapturePlatform();
  EXPECT_EQ(RunShow(nullptr, false), 0);
  GentleOption = false;
  CaptureConfig = CaptureSetup{};
  return capture;
}

// A tone of the given bins of the show's 2048-point spectrum at kSampleRate.
void AddTone(std::vector<float>& samples, double from, double to, std::initializer_list<int> bins) {
  for (long n = static_cast<long>(from * kSampleRate); n < static_cast<long>(to * kSampleRate); ++n) {
    for (int bin : bins) {
      samples[static_cast<size_t>(n)] += 0.2f * static_cast<float>(std::sin(2.0 * M_PI * bin * kSampleRate / 2048.0 *
                                                                              n / kSampleRate));
    }
  }
}

// Eight seconds that take the show through both flash passages: sound in every bin the
// scenes test, silence from 1.5 s to 3.5 s and from 4.5 s to 6.5 s, then sound again.
std::string ShortTrack() {
  std::vector<float> samples(static_cast<size_t>(8 * kSampleRate), 0.0f);
  for (const auto& [from, to] : {std::pair{0.0, 1.5}, std::pair{3.5, 4.5}, std::pair{6.5, 8.0}}) {
    AddTone(samples, from, to, {12, 20, 80});
  }
  const std::string path = MakeTempFolder() + "/short.ogg";
  EXPECT_TRUE(WriteOggVorbis(path, kSampleRate, 1, samples));
  return path;
}

// The frames of the capture that ended a window over the thresholds, as a short text.
std::string Where(const Capture& c) {
  if (c.overFrames.empty()) return "none";
  return std::to_string(c.overFrames.size()) + " frames from " + std::to_string(c.overFrames.front()) + " to " +
         std::to_string(c.overFrames.back()) + ", worst " + std::to_string(c.worst.general) + " transitions at frame " +
         std::to_string(c.worstFrame);
}

// True when some window over the thresholds ends within a second after a flash frame in first..last.
bool OverAfterFlashes(const Capture& c, int64_t first, int64_t last) {
  for (int64_t frame : c.overFrames) {
    if (frame < first || frame > last + kFps) continue;
    for (int64_t f = std::max(first, frame - kFps); f <= std::min(frame, last); ++f) {
      if (c.flashFrames[static_cast<size_t>(f)]) return true;
    }
  }
  return false;
}

// The runs of flash frames of a capture, as first and last frame.
std::vector<std::pair<int64_t, int64_t>> FlashPassages(const Capture& c) {
  std::vector<std::pair<int64_t, int64_t>> passages;
  for (size_t f = 0; f < c.flashFrames.size(); ++f) {
    if (!c.flashFrames[f]) continue;
    if (passages.empty() || passages.back().second + 1 != static_cast<int64_t>(f)) {
      passages.push_back({static_cast<int64_t>(f), static_cast<int64_t>(f)});
    } else {
      passages.back().second = static_cast<int64_t>(f);
    }
  }
  return passages;
}

// Captures music plainly and gently: the plain show goes over the thresholds at each of
// its passages of flashes and nowhere else, the gentle one nowhere, and both traces agree.
void ExpectGentleWithinAndPlainOver(const std::string& music, int64_t frames, size_t passageCount) {
  const Capture plain = Run(music, false, frames);
  const Capture gentle = Run(music, true, frames);
  const auto passages = FlashPassages(plain);
  ASSERT_EQ(passages.size(), passageCount) << "passages of flashes";
  EXPECT_TRUE(gentle.overFrames.empty()) << "gentle: " << Where(gentle);
  for (const auto& [first, last] : passages) {
    EXPECT_TRUE(OverAfterFlashes(plain, first, last)) << "plain, frames " << first << ".." << last << ": "
                                                      << Where(plain);
  }
  for (int64_t frame : plain.overFrames) {
    bool nearFlash = false;
    for (const auto& [first, last] : passages) nearFlash = nearFlash || (frame >= first && frame <= last + kFps);
    EXPECT_TRUE(nearFlash) << "plain show over the thresholds away from its flashes at frame " << frame;
  }
  ASSERT_EQ(gentle.traceRows.size(), plain.traceRows.size());
  for (size_t row = 0; row < plain.traceRows.size(); ++row) {
    ASSERT_EQ(gentle.traceRows[row], plain.traceRows[row]) << "trace row " << row;
  }
  std::printf("plain: worst %d general, %d red transitions in a second (frame %lld); gentle: %d and %d (frame %lld)\n",
              plain.worst.general, plain.worst.red, static_cast<long long>(plain.worstFrame), gentle.worst.general,
              gentle.worst.red, static_cast<long long>(gentle.worstFrame));
}

}  // namespace

TEST(GentleMode, ShortTrackWithTwoFlashPassages) {
  ExpectGentleWithinAndPlainOver(ShortTrack(), 8 * kFps, 2);
}

// The whole demo track, 250 s: labelled long, and left out of the sanitized run.
TEST(GentleModeLong, WholeDemoTrack) { ExpectGentleWithinAndPlainOver(KIRA_DEMO_TRACK, 0, 2); }
