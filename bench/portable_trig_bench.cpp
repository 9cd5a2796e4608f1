// The show's sine and cosine against the C library's, over the angles a figure uses.

#include <benchmark/benchmark.h>

#include <cmath>

#include "common/portable_trig.h"

// Angles of star points over a minute of show time: k * 2pi/7 plus a slowly growing base.
static double AngleAt(int i) { return (i % 7) * (6.283185307179586 / 7.0) + (i / 7) * 0.0106; }

template <double (*Trig)(double)>
static void BM_Trig(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Trig(AngleAt(i)));
    i = (i + 1) & 0xfffff;
  }
}

static void BM_PortableSinCos(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    double sine, cosine;
    PortableSinCos(AngleAt(i), &sine, &cosine);
    benchmark::DoNotOptimize(sine);
    benchmark::DoNotOptimize(cosine);
    i = (i + 1) & 0xfffff;
  }
}
BENCHMARK(BM_PortableSinCos);

static double LibrarySin(double x) { return std::sin(x); }
static double LibraryCos(double x) { return std::cos(x); }

BENCHMARK(BM_Trig<PortableSin>)->Name("BM_PortableSin");
BENCHMARK(BM_Trig<LibrarySin>)->Name("BM_LibrarySin");
BENCHMARK(BM_Trig<PortableCos>)->Name("BM_PortableCos");
BENCHMARK(BM_Trig<LibraryCos>)->Name("BM_LibraryCos");
