// The cost of one present on the desktop display kit: the copy of the frame into SDL's
// texture and the update that shows it, against its floor, a plain copy of the same
// 3 MiB. Needs a display: run it under Xvfb (e.g. Xvfb :1 & DISPLAY=:1 ./kira-bench) or on a desktop.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/frame.h"
#include "platform/display_kit.h"
#include "platform/sdl/present_pacing.h"

// A frame with every pixel different from its neighbour, so no path can skip work.
static void FillPattern(Pixel* pixels) {
  for (int n = 0; n < kFramePixels; ++n) pixels[n] = static_cast<Pixel>(n * 2654435761u) & 0xFFFFFF;
}

static void BM_Present(benchmark::State& state) {
  try {
    // The cost of the present itself, not the wait for the display's refresh.
    SetPresentPacing(false);
    PixelFormat format(32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    DisplayConsole console;
    console.Option("windowed output");
    console.Open("kira", kFrameWidth, kFrameHeight, format, 0);
    FrameSurface surface(console.Width(), console.Height(), format);
    FillPattern(static_cast<Pixel*>(surface.Lock()));
    surface.Unlock();
    for (auto _ : state) {
      surface.CopyTo(console);
      console.Update();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kFramePixels} * 4);
  } catch (const DynamicError& error) {
    state.SkipWithError(error.Message());
  }
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PresentFloor(benchmark::State& state) {
  std::vector<Pixel> frame(kFramePixels), copy(kFramePixels);
  FillPattern(frame.data());
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(Pixel));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFramePixels} * 4);
}
BENCHMARK(BM_PresentFloor)->Unit(benchmark::kMillisecond);
