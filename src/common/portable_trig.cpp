#include "common/portable_trig.h"

#include <array>
#include <cmath>
#include <limits>

// Double-double numbers: value = hi + lo, |lo| at most half an ulp of hi. Every step is
// plain IEEE double arithmetic (no fused multiply-add: the build forbids contraction),
// so the same steps give the same bits everywhere.
struct DoubleDouble {
  double hi;
  double lo;
};

constexpr double kReduceLimit = 1073741824.0;  // 2^30: k * each part of pi/2 stays exact below it
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in parts of at most 21 significant bits, so that k * part is exact for |k| < 2^32.
constexpr double kHalfPiParts[] = {0x1.921fb00000000p+0,  0x1.5110b00000000p-22, 0x1.1846900000000p-44,
                                   0x1.1319800000000p-65, 0x1.45c0600000000p-86, 0x1.c1cd100000000p-107};
constexpr int kLastTerm = 27;  // The series' last factorial: the next term is below 2^-100 of the sum
constexpr double kSplitter = 134217729.0;  // 2^27 + 1: splits a double into two 26-bit halves

static DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

static DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

static DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  const double ca = kSplitter * a, cb = kSplitter * b;
  const double ah = ca - (ca - a), bh = cb - (cb - b);
  const double al = a - ah, bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

static DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = TwoSum(a.hi, b.hi);
  return FastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

static DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

static DoubleDouble Divide(DoubleDouble a, double b) {
  const double q = a.hi / b;
  const DoubleDouble p = TwoProduct(q, b);
  return FastTwoSum(q, (((a.hi - p.hi) - p.lo) + a.lo) / b);
}

// x - k * pi/2 as a double-double, for |k| < 2^32.
static DoubleDouble Reduce(double x, double k) {
  DoubleDouble r = {x, 0.0};
  for (double part : kHalfPiParts) r = Add(r, {-k * part, 0.0});
  return r;
}

// sin(r) (odd terms from r) or cos(r) (even terms from 1) by Taylor's series, |r| <= pi/4 or a little more:
// the first term left out is below 2^-100 of the sum.
static double Series(DoubleDouble r, bool cosine) {
  const DoubleDouble square = Multiply(r, r);
  DoubleDouble term = cosine ? DoubleDouble{1.0, 0.0} : r;
  DoubleDouble sum = term;
  for (int n = cosine ? 2 : 3; n <= kLastTerm; n += 2) {
    term = Divide(Multiply(term, square), -static_cast<double>(n) * (n - 1));
    sum = Add(sum, term);
  }
  // The normalised sum's high part is the sum rounded to nearest.
  return sum.hi + sum.lo;
}

constexpr int kExactTerms = 3;  // Terms after the first that the quick series sums as double-doubles
constexpr double kTailError = 0x1p-48;   // Bound on the relative error of the quick series' double tail
constexpr double kSeriesError = 0x1p-98;  // Bound on the relative error of everything else in either series

// -1 / (m (m - 1)): the ratio of each term of the series to the one before, times the square.
static constexpr auto kTermRatio = [] {
  std::array<double, kLastTerm + 1> ratio{};
  for (int m = 2; m <= kLastTerm; ++m) ratio[m] = -1.0 / (static_cast<double>(m) * (m - 1));
  return ratio;
}();

// The same series with only its first terms in double-doubles and the small rest in plain
// doubles; its result is the correctly rounded value wherever its error bound shows that
// no rounding boundary lies near (all but about one input in 80000), else NaN.
static double QuickSeries(DoubleDouble r, bool cosine) {
  const DoubleDouble square = Multiply(r, r);
  DoubleDouble term = cosine ? DoubleDouble{1.0, 0.0} : r;
  DoubleDouble sum = term;
  int n = cosine ? 2 : 3;
  for (int i = 0; i < kExactTerms; ++i, n += 2) {
    term = Divide(Multiply(term, square), -static_cast<double>(n) * (n - 1));
    sum = Add(sum, term);
  }
  // The rest, as term * (s/a1) (1 + (s/a2) (1 + ...)), from the innermost factor out.
  double rest = 0.0;
  for (int m = kLastTerm - (cosine ? 1 : 0); m >= n; m -= 2) rest = square.hi * (1.0 + rest) * kTermRatio[m];
  const double tail = term.hi * rest;
  sum = Add(sum, {tail, 0.0});
  // sum.hi is sum rounded to nearest; the true value lies within bound of sum.hi + sum.lo,
  // so it rounds to sum.hi too while that margin stays inside half the smaller ulp.
  const double bound = std::fabs(tail) * kTailError + std::fabs(sum.hi) * kSeriesError;
  const double magnitude = std::fabs(sum.hi);
  const double halfUlp = (magnitude - std::nextafter(magnitude, 0.0)) * 0.5;
  if (std::fabs(sum.lo) + bound < halfUlp) return sum.hi;
  return std::numeric_limits<double>::quiet_NaN();
}

// Reduces x to r = x - k pi/2, |r| <= pi/4 or a little more, and gives k's quadrant 0..3.
static DoubleDouble ReduceToQuadrant(double x, int* quadrant) {
  const double k = std::nearbyint(x * kTwoOverPi);
  *quadrant = static_cast<int>(static_cast<long long>(k) & 3);
  return Reduce(x, k);
}

// sin(r + q pi/2): sin r, cos r, -sin r or -cos r for q = 0..3.
static double SinOfQuadrant(DoubleDouble r, int quadrant) {
  const bool cosine = quadrant & 1;
  double value = QuickSeries(r, cosine);
  if (std::isnan(value)) value = Series(r, cosine);
  return quadrant & 2 ? -value : value;
}

double PortableSin(double x) {
  if (!(std::fabs(x) <= kReduceLimit)) return std::sin(x);
  if (x == 0.0) return x;  // Keeps the sign of zero
  int quadrant;
  const DoubleDouble r = ReduceToQuadrant(x, &quadrant);
  return SinOfQuadrant(r, quadrant);
}

// cos(x) = sin(x + pi/2).
double PortableCos(double x) {
  if (!(std::fabs(x) <= kReduceLimit)) return std::cos(x);
  int quadrant;
  const DoubleDouble r = ReduceToQuadrant(x, &quadrant);
  return SinOfQuadrant(r, (quadrant + 1) & 3);
}

void PortableSinCos(double x, double* sine, double* cosine) {
  if (!(std::fabs(x) <= kReduceLimit) || x == 0.0) {
    *sine = PortableSin(x);
    *cosine = PortableCos(x);
    return;
  }
  int quadrant;
  const DoubleDouble r = ReduceToQuadrant(x, &quadrant);
  *sine = SinOfQuadrant(r, quadrant);
  *cosine = SinOfQuadrant(r, (quadrant + 1) & 3);
}
