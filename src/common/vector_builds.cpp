/*
 * Tells which builds of the pixel loops this processor can run and picks the widest, trying
 * AVX-512, then AVX2, then plain.
 */
#include "common/vector_builds.h"

#include "common/vector_targets.h"

bool RunsPassVectors(PassVectors vectors) {
  switch (vectors) {
    case PassVectors::Plain:
      return true;
#if KIRA_WIDE_PASS_VECTORS
    case PassVectors::Avx2:
      return __builtin_cpu_supports("avx2");
    case PassVectors::Avx512:
      return KIRA_AVX512_FEATURES(KIRA_FEATURE_RUNS, &&);
#endif
    // Without the wide builds compiled in, Avx2 and Avx512 end here, so Plain is chosen.
    default:
      return false;
  }
}

PassVectors WidestPassVectors() {
  static const PassVectors widest = RunsPassVectors(PassVectors::Avx512) ? PassVectors::Avx512
                                    : RunsPassVectors(PassVectors::Avx2) ? PassVectors::Avx2
                                                                         : PassVectors::Plain;
  return widest;
}
