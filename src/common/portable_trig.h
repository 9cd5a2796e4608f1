#pragma once
// Sine and cosine that give the same bits on every system. The C libraries differ in the
// last bits (glibc against mingw-w64's x87 routines), and the show truncates products of
// these to pixels, so its pictures would depend on the system that draws them. These
// are rounded correctly (double-double evaluation), which is what glibc gives too
// except within a few thousandths of a unit in the last place of a midpoint. Each call
// costs about ten times the C library's (about 0.1 us on a 2020s x86-64 core).

// sin(x), correctly rounded for |x| up to 2^30; beyond that (and for NaN and infinities) the C library's.
double PortableSin(double x);
// cos(x), correctly rounded for |x| up to 2^30; beyond that (and for NaN and infinities) the C library's.
double PortableCos(double x);
// Both at once from one reduction, a sixth cheaper than the two apart: the same bits as PortableSin and PortableCos.
void PortableSinCos(double x, double* sine, double* cosine);
