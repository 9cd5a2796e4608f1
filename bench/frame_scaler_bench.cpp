// The frame scaler of the full screen and of --size, 1024x768 onto 1920x1080 (1440x1080 between bars), in each
// build this processor runs and at 1x (kira --integer-scale), against its floor: a copy of
// the same screen rows from a frame already scaled.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/frame.h"
#include "common/frame_scaler.h"

constexpr int kScreenWidth = 1920;   // The screen of the measurements, 1080p
constexpr int kScreenHeight = 1080;

// A frame with every pixel different from its neighbour, so no path can skip work.
static std::vector<Pixel> Pattern() {
  std::vector<Pixel> frame(kFramePixels);
  for (int n = 0; n < kFramePixels; ++n) frame[n] = static_cast<Pixel>(n * 2654435761u) & 0xFFFFFF;
  return frame;
}

// Arguments: the build (PassVectors) and 1 for a whole multiple.
static void BM_FrameScale(benchmark::State& state) {
  const auto vectors = static_cast<PassVectors>(state.range(0));
  if (!RunsPassVectors(vectors)) {
    state.SkipWithError("this processor does not run the build");
    return;
  }
  const std::vector<Pixel> frame = Pattern();
  std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  const FrameScaler scaler =
      MakeFrameScaler(kFrameWidth, kFrameHeight, kScreenWidth, kScreenHeight, state.range(1) != 0, vectors);
  for (auto _ : state) {
    ScaleFrame(scaler, frame.data(), kFrameWidth, screen.data(), kScreenWidth);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{scaler.width} * scaler.height * 4);
}
BENCHMARK(BM_FrameScale)
    ->Args({static_cast<int>(PassVectors::Plain), 0})
    ->Args({static_cast<int>(PassVectors::Avx2), 0})
    ->Args({static_cast<int>(PassVectors::Avx512), 0})
    ->Args({static_cast<int>(WidestPassVectors()), 1})
    ->Unit(benchmark::kMicrosecond);

// Arguments: 1 for the rows of a whole multiple.
static void BM_FrameScaleFloor(benchmark::State& state) {
  const FrameScaler scaler = MakeFrameScaler(kFrameWidth, kFrameHeight, kScreenWidth, kScreenHeight, state.range(0) != 0,
                                         PassVectors::Plain);
  std::vector<uint32_t> scaled(static_cast<size_t>(scaler.width) * scaler.height, 0x808080);
  std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  const size_t rowBytes = static_cast<size_t>(scaler.width) * 4;
  for (auto _ : state) {
    for (int y = 0; y < scaler.height; ++y) {
      std::memcpy(&screen[static_cast<size_t>(scaler.top + y) * kScreenWidth + scaler.left],
                  &scaled[static_cast<size_t>(y) * scaler.width], rowBytes);
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{scaler.width} * scaler.height * 4);
}
BENCHMARK(BM_FrameScaleFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
