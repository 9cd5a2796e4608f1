// The largest figure tree of the show alone: the third figure at depth 2 with count 5 and
// the radius of a full pulse (350 >> 3), 133 stars of 11 chords, as lines per second.

#include <benchmark/benchmark.h>

#include "render/polygon_figure.h"
#include "show_fixture.h"

constexpr int32_t kDepth = 2;           // The deepest small figure
constexpr int32_t kCount = 5;           // The count that comes with depth 2
constexpr int32_t kRadius = 350 >> 3;   // The small figure's radius at a full pulse
constexpr int32_t kChords = 133 * 11;   // Lines of one such figure
constexpr uint32_t kColour = 0x00E0A030u;  // A line colour of the show's kind

static void BM_DrawFigureDepth2(benchmark::State& state) {
  std::vector<Pixel> frame = MakeFrame();
  SetInitialValues(false);
  int32_t elapsed = 1000;
  for (auto _ : state) {
    ElapsedMs = elapsed;
    elapsed += 17;
    DrawFigure(kDepth, 2, kRadius, kCount, -200 * kPi, frame.data(), 512, 384, kColour);
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations()) * kChords,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFigureDepth2)->Unit(benchmark::kMicrosecond);
