#pragma once
// The compiler attributes that make the wide builds of pixel loops, for the two files that
// hold such loops (render/pass_loops.cpp and the SDL display's processor scaler). Only those
// files include this; the choice among the builds is in common/vector_builds.h.

// The wide builds are for x86-64 with GCC or Clang; elsewhere only the plain build exists.
#if defined(__x86_64__) && defined(__GNUC__)
#define KIRA_WIDE_PASS_VECTORS 1
#else
#define KIRA_WIDE_PASS_VECTORS 0
#endif

#if KIRA_WIDE_PASS_VECTORS
#include <immintrin.h>

// The AVX-512 subsets the widest build needs, listed once: EACH(feature) joined by AND makes
// both the compiler's target string and the processor's check.
#define KIRA_AVX512_FEATURES(EACH, AND) EACH(avx512f) AND EACH(avx512bw) AND EACH(avx512vl) AND EACH(avx512dq)
#define KIRA_FEATURE_NAME(feature) #feature
#define KIRA_FEATURE_RUNS(feature) __builtin_cpu_supports(#feature)
// Compiles a function for the instruction-set features named.
#define KIRA_TARGET(features) __attribute__((target(features)))
// The features of the AVX-512 build, "avx512f,avx512bw,avx512vl,avx512dq".
#define KIRA_AVX512 KIRA_AVX512_FEATURES(KIRA_FEATURE_NAME, ",")
#endif
