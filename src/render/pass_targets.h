#pragma once
// How the composer's pixel loops are built more than once, for the baseline processor and for
// wider vectors, and chosen at run time (see PassVectors in frame_composer.h).

// The wide builds are for x86-64 with GCC or Clang; elsewhere only the plain build exists.
#if defined(__x86_64__) && defined(__GNUC__)
#define KIRA_WIDE_PASS_VECTORS 1
#define KIRA_TARGET(features) __attribute__((target(features)))
#define KIRA_AVX512 "avx512f,avx512bw,avx512vl,avx512dq"
#include <immintrin.h>
#else
#define KIRA_WIDE_PASS_VECTORS 0
#endif

// File-local helpers of the loops, always inlined so that each build compiles them for its own
// instruction set.
#define KIRA_INLINE static inline __attribute__((always_inline))
#define KIRA_ALWAYS_INLINE __attribute__((always_inline))
