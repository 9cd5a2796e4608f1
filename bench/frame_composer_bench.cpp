// The composer's passes, each beside its floor in the same run: the plain memory traffic
// of the same bytes. Read them as ratios (bench/ratios.sh), since this machine's absolute
// speed drifts with the other work it does.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/frame_composer.h"
#include "render/pass_loops.h"
#include "render/polygon_figure.h"
#include "sequencer/scene_sequencer.h"
#include "sequencer/spectrum_bands.h"
#include "show_fixture.h"

constexpr int kPassColumns = kFrameWidth - 1;     // Columns every pass touches
constexpr int kShownFlash = 4;                    // The flash picture the flash benchmarks show
constexpr int32_t kWorstRadius = 350;             // The largest FigureRadius the pulse allows
constexpr int32_t kWorstCount = 5;                // The count that comes with depth 2
constexpr int32_t kWorstDepth = 2;                // The deepest small figure
constexpr uint32_t kInkColour = 0x00E0A030u;      // A line and ink colour of the show's kind

// Bass levels of real music, cycled frame by frame: silence, quiet, loud and too loud.
static const float kBassLevels[] = {0.0f, 0.13f, 0.37f, 0.61f, 0.88f, 1.0f, 1.24f};
constexpr int kBassLevelCount = sizeof kBassLevels / sizeof kBassLevels[0];  // Entries of kBassLevels

static void SetFrameValues(int64_t frame) {
  ElapsedMs = static_cast<int32_t>(1000 + 17 * frame);
  BassLevel = kBassLevels[frame % kBassLevelCount];
}

static void BM_ClearPass(benchmark::State& state) {
  std::vector<Pixel> frame = MakeFrame();
  for (auto _ : state) {
    ClearPass(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPassRows} * kPassColumns * 4);
}
BENCHMARK(BM_ClearPass)->Unit(benchmark::kMicrosecond);

static void BM_ClearFloor(benchmark::State& state) {
  std::vector<Pixel> frame = MakeFrame();
  for (auto _ : state) {
    std::memset(frame.data() + 1, 0, (static_cast<size_t>(kPassRows) * kFrameWidth - 1) * sizeof(Pixel));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPassRows} * kPassColumns * 4);
}
BENCHMARK(BM_ClearFloor)->Unit(benchmark::kMicrosecond);

static void BM_FlashPass(benchmark::State& state) {
  PrepareShowOnce();
  std::vector<Pixel> frame = MakeFrame();
  const int32_t* picture = FlashPictures + static_cast<ptrdiff_t>(kShownFlash) * kPicturePixels;
  for (auto _ : state) {
    FlashPass(frame.data(), picture);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPassRows} * kPassColumns * 4);
}
BENCHMARK(BM_FlashPass)->Unit(benchmark::kMicrosecond);

static void BM_FlashFloor(benchmark::State& state) {
  PrepareShowOnce();
  std::vector<Pixel> frame = MakeFrame();
  const int32_t* shown = FlashPictures + static_cast<ptrdiff_t>(kShownFlash) * kPicturePixels;
  const std::vector<int32_t> picture(shown, shown + kPicturePixels);
  for (auto _ : state) {
    std::memcpy(frame.data(), picture.data(), static_cast<size_t>(kPassRows) * kPassColumns * sizeof(Pixel));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPassRows} * kPassColumns * 4);
}
BENCHMARK(BM_FlashFloor)->Unit(benchmark::kMicrosecond);

// Argument 0: overlay off; 1: overlay on, the block the show would choose at each frame's time.
static void BM_BackgroundPass(benchmark::State& state) {
  PrepareShowOnce();
  std::vector<Pixel> frame = MakeFrame();
  OverlayOption = state.range(0) != 0;
  LineColour = kInkColour;
  int64_t n = 0;
  for (auto _ : state) {
    SetFrameValues(n++);
    BackgroundPass(frame.data(), ChooseTextBlock());
    benchmark::ClobberMemory();
  }
  OverlayOption = false;
  state.SetBytesProcessed(state.iterations() * int64_t{kFrameHeight / 2} * kPassColumns * 4);
}
BENCHMARK(BM_BackgroundPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_BackgroundFloor(benchmark::State& state) {
  PrepareShowOnce();
  std::vector<Pixel> frame = MakeFrame();
  const std::vector<int32_t> picture(BackgroundPicture, BackgroundPicture + kPicturePixels);
  for (auto _ : state) {
    for (int row = 0; row < kPassRows; row += 2) {
      std::memcpy(frame.data() + row * kFrameWidth + 1, picture.data() + row * kPictureWidth + 1,
                  kPassColumns * sizeof(Pixel));
    }
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrameHeight / 2} * kPassColumns * 4);
}
BENCHMARK(BM_BackgroundFloor)->Unit(benchmark::kMicrosecond);

// The heaviest figure frame: the largest radius, the deepest small figure, the overlay on.
static void BM_FigureFrameWorst(benchmark::State& state) {
  PrepareShowOnce();
  std::vector<Pixel> frame = MakeFrame();
  FlashFlag = false;
  ClearRequest = false;
  OverlayOption = true;
  FigureRadius = kWorstRadius;
  VertexCount = kWorstCount;
  FigureDepth = kWorstDepth;
  LineColour = kInkColour;
  int64_t n = 0;
  for (auto _ : state) {
    SetFrameValues(n++);
    ComposeFrame(frame.data());
    benchmark::ClobberMemory();
  }
  OverlayOption = false;
}
BENCHMARK(BM_FigureFrameWorst)->Unit(benchmark::kMicrosecond);
