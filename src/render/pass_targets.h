#pragma once
// The builds of the frame's pixel loops: the plain one for the baseline processor, and wider
// vector code on x86-64 processors that have it, chosen at run time. Every build gives the
// same pixels. The loops themselves are in pass_loops.cpp.

// The wide builds are for x86-64 with GCC or Clang; elsewhere only the plain build exists.
#if defined(__x86_64__) && defined(__GNUC__)
#define KIRA_WIDE_PASS_VECTORS 1
#define KIRA_TARGET(features) __attribute__((target(features)))
#define KIRA_AVX512 "avx512f,avx512bw,avx512vl,avx512dq"
#else
#define KIRA_WIDE_PASS_VECTORS 0
#endif

// File-local helpers of the loops, always inlined so that each build compiles them for its own
// instruction set.
#define KIRA_INLINE static inline __attribute__((always_inline))
#define KIRA_ALWAYS_INLINE __attribute__((always_inline))

// Builds of the pixel loops; the passes use the widest this processor runs.
enum class PassVectors { Plain, Avx2, Avx512 };

constexpr int kLinePixels = 16;  // Pixels of one 64-byte line of the frame, the loops' unit of work

// Whether this processor runs the pass loops of vectors; Plain always.
bool RunsPassVectors(PassVectors vectors);
// The widest build this processor runs, chosen once; the passes use it.
PassVectors WidestPassVectors();
