// Start-up's preparation of the assets: the eleven decodes, the background's inversion
// and the text block index, in milliseconds.

#include <benchmark/benchmark.h>

#include "assets/picture_set.h"
#include "assets/text_block_index.h"

static void BM_PreparePictures(benchmark::State& state) {
  for (auto _ : state) {
    PreparePictures();
    IndexTextBlocks();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PreparePictures)->Unit(benchmark::kMillisecond);
