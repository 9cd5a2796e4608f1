// The flash analyser on 1024 x 768 frames, beside its floor in the same run: a copy of the
// frame's bytes. It must keep up with a capture, so read frames per second (items/s) too.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/flash_analysis.h"

constexpr int kFps = 60;                              // kira-capture's own rate
constexpr size_t kFrameBytes = size_t{1024} * 768 * 3;  // One rgb24 frame

// Two frames of the show's kind: a grey gradient and its negative, so that every pixel
// changes when they alternate.
static std::vector<std::vector<uint8_t>> MakeFrames() {
  std::vector<std::vector<uint8_t>> frames(2, std::vector<uint8_t>(kFrameBytes));
  for (size_t p = 0; p < kFrameBytes / 3; ++p) {
    const auto v = static_cast<uint8_t>((p % 1024) / 4 + (p / 1024) % 7);
    for (int c = 0; c < 3; ++c) {
      frames[0][3 * p + c] = v;
      frames[1][3 * p + c] = static_cast<uint8_t>(255 - v);
    }
  }
  return frames;
}

// Every frame the same: no transition, the area search has nothing to look at.
static void BM_FlashCheckSteady(benchmark::State& state) {
  const auto frames = MakeFrames();
  FlashAnalysis analysis;
  std::string error;
  StartFlashAnalysis(analysis, 1024, 768, kFps, error);
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseFrame(analysis, frames[0].data()));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_FlashCheckSteady)->Unit(benchmark::kMillisecond);

// The frame flips every other frame: every pixel makes a transition and the area search runs.
static void BM_FlashCheckFlashing(benchmark::State& state) {
  const auto frames = MakeFrames();
  FlashAnalysis analysis;
  std::string error;
  StartFlashAnalysis(analysis, 1024, 768, kFps, error);
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseFrame(analysis, frames[(n++ / 2) % 2].data()));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_FlashCheckFlashing)->Unit(benchmark::kMillisecond);

static void BM_FlashCheckFloor(benchmark::State& state) {
  const auto frames = MakeFrames();
  std::vector<uint8_t> copy(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), frames[0].data(), kFrameBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_FlashCheckFloor)->Unit(benchmark::kMillisecond);
