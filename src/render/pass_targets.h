#pragma once
// The builds of the frame's pixel loops: the plain one for the baseline processor, and wider
// vector code on x86-64 processors that have it, chosen at run time. Every build gives the
// same pixels. The loops themselves are in pass_loops.cpp, and the compiler attributes that
// make the builds in common/vector_targets.h, which only the files of such loops include.

// Builds of the pixel loops; the passes use the widest this processor runs.
enum class PassVectors { Plain, Avx2, Avx512 };

constexpr int kLinePixels = 16;  // Pixels of one 64-byte line of the frame, the loops' unit of work

// Whether this processor runs the pass loops of vectors; Plain always.
bool RunsPassVectors(PassVectors vectors);
// The widest build this processor runs, chosen once; the passes use it.
PassVectors WidestPassVectors();
