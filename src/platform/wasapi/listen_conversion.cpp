#include "platform/wasapi/listen_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/spectrum.h"

constexpr int kRingCapacity = 1 << 17;  // Mono samples held: about 3 s, more than any latency allowed for
constexpr double kDeliveryMarginSeconds = 0.005;  // Allowed beyond one delivery's length before samples count as missing
constexpr double kLongestHoldSeconds = 0.05;  // The most the newest samples are held back for the next delivery
constexpr double kLongestGapSeconds = 2.0;   // Silence the ring takes for a pause of the source: more than its window needs

MixConverter::MixConverter(const MixFormat& format)
    : format_(format), step_(static_cast<double>(format.rate) / kListenRate) {}

static float ReadSample(const uint8_t* at, SampleKind kind) {
  switch (kind) {
    case SampleKind::Float32: {
      float value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case SampleKind::Int16: {
      int16_t value;
      std::memcpy(&value, at, sizeof value);
      return static_cast<float>(value) / 32768.0f;
    }
    case SampleKind::Int24: {
      const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(at[0]) << 8 | static_cast<uint32_t>(at[1]) << 16 |
                                                 static_cast<uint32_t>(at[2]) << 24);
      return static_cast<float>(value / 256) / 8388608.0f;
    }
    case SampleKind::Int32: {
      int32_t value;
      std::memcpy(&value, at, sizeof value);
      return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
  }
  return 0.0f;
}

static int SampleBytes(SampleKind kind) {
  switch (kind) {
    case SampleKind::Int16: return 2;
    case SampleKind::Int24: return 3;
    default: return 4;
  }
}

void MixConverter::Convert(const uint8_t* bytes, long count, std::vector<float>& stereo) {
  if (count <= 0) return;
  frames_.assign(static_cast<size_t>(count) * 2, 0.0f);
  if (bytes != nullptr && format_.channels > 0) {
    const int sampleBytes = SampleBytes(format_.kind);
    for (long frame = 0; frame < count; ++frame) {
      const uint8_t* at = bytes + frame * format_.frameBytes;
      const float left = ReadSample(at, format_.kind);
      frames_[2 * frame] = left;
      frames_[2 * frame + 1] = format_.channels > 1 ? ReadSample(at + sampleBytes, format_.kind) : left;
    }
  }
  // Frame i of the packet is at place i; the previous packet's last one at -1.
  const auto sample = [this](long place, int side) {
    return place < 0 ? previous_[side] : frames_[2 * place + side];
  };
  while (position_ <= static_cast<double>(count - 1)) {
    const double whole = std::floor(position_);
    const auto place = static_cast<long>(whole);
    const auto fraction = static_cast<float>(position_ - whole);
    for (int side = 0; side < 2; ++side) {
      const float from = sample(place, side);
      stereo.push_back(fraction == 0.0f ? from : from + (sample(place + 1, side) - from) * fraction);
    }
    position_ += step_;
  }
  position_ -= static_cast<double>(count);
  previous_[0] = frames_[2 * (count - 1)];
  previous_[1] = frames_[2 * (count - 1) + 1];
}

HeardSamples::HeardSamples() : ring_(kRingCapacity) {}

void HeardSamples::Start(double now) {
  // A recording that starts again keeps its time: what came before stays behind the gap.
  if (started_) FillGap(now, 0);
  started_ = true;
  lastDelivery_ = now;
  lastFrames_ = 0;
}

void HeardSamples::FillGap(double now, long frames) {
  // The time since the last delivery beyond what this one holds was silent: kept as
  // silence, so that the samples keep time.
  const double gap = now - lastDelivery_ - static_cast<double>(frames) / kListenRate;
  if (gap > kLongestHoldSeconds) {
    const auto missing = static_cast<long>(gap * kListenRate);
    const long ringMissing = std::min(missing, static_cast<long>(kLongestGapSeconds * kListenRate));
    mono_.assign(static_cast<size_t>(ringMissing), 0.0f);
    ring_.Push(mono_.data(), ringMissing);
    if (keep_) kept_.resize(kept_.size() + static_cast<size_t>(missing) * kListenChannels, 0.0f);
  }
}

void HeardSamples::Deliver(const float* stereo, long frames, double now) {
  if (!started_) Start(now - static_cast<double>(frames) / kListenRate);
  FillGap(now, frames);
  mono_.assign(static_cast<size_t>(frames), 0.0f);
  MixToMono(stereo, kListenChannels, frames, mono_.data());
  ring_.Push(mono_.data(), frames);
  lastDelivery_ = now;
  lastFrames_ = frames;
  if (keep_) kept_.insert(kept_.end(), stereo, stereo + frames * kListenChannels);
}

void HeardSamples::Window(float* window, int count, double now, double latency) const {
  // The newest samples are held back by one delivery, so that the window does not run
  // past them before the next one comes, and by the output's latency; a large delivery
  // would take the window back to sound heard long ago, so the hold has a limit.
  const double delivery = static_cast<double>(lastFrames_) / kListenRate;
  const double delay = std::max(std::min(delivery, kLongestHoldSeconds) + kDeliveryMarginSeconds, latency);
  const int64_t end = ring_.End() + static_cast<int64_t>(std::floor((now - lastDelivery_ - delay) * kListenRate));
  ring_.Window(end, count, window);
}

void HeardSamples::Take(std::vector<float>& frames) {
  frames.insert(frames.end(), kept_.begin(), kept_.end());
  kept_.clear();
}
