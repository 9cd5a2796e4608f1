// The recording's pure parts: the mix format made into the show's stereo float, and the
// heard samples, where time without packets reads as silence.

#include "platform/wasapi/listen_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& samples) {
  std::vector<uint8_t> bytes(samples.size() * sizeof(T));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

TEST(MixConverter, ReadsEachSampleKindAsStereoFloat) {
  struct Case {
    const char* name;
    MixFormat format;
    std::vector<uint8_t> frame;  // One frame
    float left, right;
  };
  const int16_t half16 = 16384;
  const int32_t quarter32 = 1 << 29;
  const Case cases[] = {
      {"float stereo", {SampleKind::Float32, 2, kListenRate, 8}, Bytes(std::vector<float>{0.25f, -0.5f}), 0.25f, -0.5f},
      {"16-bit mono on both sides", {SampleKind::Int16, 1, kListenRate, 2}, Bytes(std::vector<int16_t>{half16}), 0.5f, 0.5f},
      {"24-bit stereo", {SampleKind::Int24, 2, kListenRate, 6}, {0x00, 0x00, 0xc0, 0x00, 0x00, 0x20}, -0.5f, 0.25f},
      {"32-bit, first two of six channels", {SampleKind::Int32, 6, kListenRate, 24},
       Bytes(std::vector<int32_t>{quarter32, -quarter32, 1 << 30, 1 << 30, 1 << 30, 1 << 30}), 0.25f, -0.25f},
  };
  for (const Case& c : cases) {
    MixConverter converter(c.format);
    std::vector<float> stereo;
    converter.Convert(c.frame.data(), 1, stereo);
    ASSERT_EQ(stereo.size(), 2u) << c.name;
    EXPECT_FLOAT_EQ(stereo[0], c.left) << c.name;
    EXPECT_FLOAT_EQ(stereo[1], c.right) << c.name;
  }
}

TEST(MixConverter, SilentPacketsAreSilence) {
  MixConverter converter({SampleKind::Float32, 2, kListenRate, 8});
  std::vector<float> stereo;
  converter.Convert(nullptr, 100, stereo);
  ASSERT_EQ(stereo.size(), 200u);
  for (float sample : stereo) EXPECT_EQ(sample, 0.0f);
}

// 48 kHz made into 44.1 kHz in packets of uneven sizes: as many frames as the rates say,
// and a ramp stays a ramp across the packets' edges.
TEST(MixConverter, ResamplesAcrossPackets) {
  constexpr int kRate = 48000;
  MixConverter converter({SampleKind::Float32, 2, kRate, 8});
  std::vector<float> stereo;
  int sent = 0;
  for (int packet : {480, 7, 1000, 13, 8500}) {
    std::vector<float> frames;
    for (int i = 0; i < packet; ++i, ++sent) {
      frames.push_back(static_cast<float>(sent) / kRate);
      frames.push_back(-static_cast<float>(sent) / kRate);
    }
    converter.Convert(Bytes(frames).data(), packet, stereo);
  }
  const size_t delivered = stereo.size() / 2;
  EXPECT_NEAR(static_cast<double>(delivered), static_cast<double>(sent) * kListenRate / kRate, 1.0);
  for (size_t i = 0; i < delivered; ++i) {
    const double expected = static_cast<double>(i) / kListenRate;
    ASSERT_NEAR(stereo[2 * i], expected, 1e-5) << "frame " << i;
    ASSERT_NEAR(stereo[2 * i + 1], -expected, 1e-5) << "frame " << i;
  }
}

std::vector<float> Loud(long frames) { return std::vector<float>(static_cast<size_t>(frames) * kListenChannels, 0.5f); }

float Peak(const std::vector<float>& window) {
  float peak = 0.0f;
  for (float sample : window) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// An output that stops playing sends no packets: the window moves on into silence and
// never holds on to the last sound; a new packet after the pause comes after silence.
TEST(HeardSamples, NoPacketsIsSilence) {
  HeardSamples heard;
  heard.Start(10.0);
  const std::vector<float> loud = Loud(441);
  std::vector<float> window(2048);
  for (int i = 1; i <= 20; ++i) heard.Deliver(loud.data(), 441, 10.0 + 0.01 * i);
  heard.Window(window.data(), 2048, 10.2, 0.0);
  EXPECT_FLOAT_EQ(Peak(window), 0.5f);
  heard.Window(window.data(), 2048, 11.0, 0.0);
  EXPECT_EQ(Peak(window), 0.0f) << "the last sound is held after the packets stopped";
  // The next packet, 2 s later: the window ends in it, with silence before it.
  heard.Deliver(loud.data(), 441, 12.2);
  heard.Window(window.data(), 2048, 12.2 + 0.02, 0.0);
  EXPECT_FLOAT_EQ(Peak(window), 0.5f);
  EXPECT_EQ(window[0], 0.0f);
}

// The output's latency holds the window back: what was recorded is heard that much later.
TEST(HeardSamples, LatencyHoldsTheWindowBack) {
  HeardSamples heard;
  heard.Start(0.0);
  const std::vector<float> loud = Loud(441);
  heard.Deliver(loud.data(), 441, 0.01);
  std::vector<float> window(100);
  heard.Window(window.data(), 100, 0.02, 0.3);
  EXPECT_EQ(Peak(window), 0.0f);
  heard.Window(window.data(), 100, 0.305, 0.3);
  EXPECT_FLOAT_EQ(Peak(window), 0.5f);
}

// Opening another device starts the recording again without taking the window back to
// sound heard before a pause.
TEST(HeardSamples, StartingAgainKeepsTime) {
  HeardSamples heard;
  heard.Start(0.0);
  const std::vector<float> loud = Loud(4410);
  heard.Deliver(loud.data(), 4410, 0.1);
  heard.Start(5.0);
  std::vector<float> window(2048);
  heard.Window(window.data(), 2048, 5.01, 0.0);
  EXPECT_EQ(Peak(window), 0.0f);
}

// What is kept for a recording has the pauses in it as silence, so that it keeps time.
TEST(HeardSamples, KeptRecordingHasThePausesInIt) {
  HeardSamples heard;
  heard.Keep();
  heard.Start(0.0);
  const std::vector<float> loud = Loud(441);
  heard.Deliver(loud.data(), 441, 0.01);
  heard.Deliver(loud.data(), 441, 1.01);
  std::vector<float> frames;
  heard.Take(frames);
  EXPECT_NEAR(static_cast<double>(frames.size()) / kListenChannels, 1.01 * kListenRate, 2.0);
  EXPECT_FLOAT_EQ(frames.back(), 0.5f);
  frames.clear();
  heard.Take(frames);
  EXPECT_TRUE(frames.empty());
}

}  // namespace
