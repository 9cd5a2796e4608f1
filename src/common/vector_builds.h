#pragma once
// The builds of pixel loops: the plain one for the baseline processor, and wider vector code
// on x86-64 processors that have it, chosen at run time. Every build gives the same pixels.
// The frame's loops are in render/pass_loops.cpp, the display's scaler in platform/sdl; the
// compiler attributes that make the builds are in common/vector_targets.h.

// Builds of the pixel loops; the loops use the widest this processor runs.
enum class PassVectors { Plain, Avx2, Avx512 };

// Whether this processor runs the loops of vectors; Plain always.
bool RunsPassVectors(PassVectors vectors);
// The widest build this processor runs, chosen once; the loops use it.
PassVectors WidestPassVectors();
