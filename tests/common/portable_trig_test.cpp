#include "common/portable_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/numbers.h"

static uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(PortableTrig, ExactValuesAndSpecialInputs) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Bits(PortableSin(0.0)), Bits(0.0));
  EXPECT_EQ(Bits(PortableSin(-0.0)), Bits(-0.0));
  EXPECT_EQ(PortableCos(0.0), 1.0);
  EXPECT_EQ(PortableCos(-0.0), 1.0);
  EXPECT_EQ(PortableSin(1e-300), 1e-300);
  for (double x : {inf, -inf, nan}) {
    EXPECT_TRUE(std::isnan(PortableSin(x))) << x;
    EXPECT_TRUE(std::isnan(PortableCos(x))) << x;
  }
  // Quarter turns land on the right quadrant and sign.
  const struct {
    double x, sin, cos;
  } cases[] = {{kPi / 2, 1.0, 6.123233995736766e-17},
               {kPi, 1.2246467991473532e-16, -1.0},
               {-kPi / 2, -1.0, 6.123233995736766e-17},
               {3 * kPi / 2, -1.0, -1.8369701987210297e-16},
               {0.5, 0.479425538604203, 0.8775825618903728},
               {-0.5, -0.479425538604203, 0.8775825618903728},
               {1000.0, 0.8268795405320025, 0.5623790762907029},
               {123456789.0, 0.9901147518020355, 0.14025968153390964}};
  for (const auto& c : cases) {
    EXPECT_EQ(PortableSin(c.x), c.sin) << "sin " << c.x;
    EXPECT_EQ(PortableCos(c.x), c.cos) << "cos " << c.x;
  }
}

// Every system computes the same bits: a digest of a sweep over the show's ranges is the
// same number on Linux and under Wine.
TEST(PortableTrig, SameBitsOnEverySystem) {
  uint64_t digest = 1469598103934665603ull;
  for (int i = -200000; i <= 200000; ++i) {
    const double x = i * 0.0137 + i * 1e-9;
    digest = (digest ^ Bits(PortableSin(x))) * 1099511628211ull;
    digest = (digest ^ Bits(PortableCos(x))) * 1099511628211ull;
  }
  EXPECT_EQ(digest, 10984584320891751231ull);
}

// Both at once are the same bits as each alone, special inputs included (any NaN for a NaN:
// the C library of Windows gives NaNs of either sign).
static bool SameResult(double a, double b) { return std::isnan(a) ? std::isnan(b) : Bits(a) == Bits(b); }

TEST(PortableTrig, SinCosIsSinAndCos) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> inputs = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1073741824.0,
                                1073741825.0, 1e300};
  for (int i = -100000; i <= 100000; ++i) inputs.push_back(i * 0.0371 + i * 1e-11);
  for (double x : inputs) {
    double sine, cosine;
    PortableSinCos(x, &sine, &cosine);
    ASSERT_TRUE(SameResult(sine, PortableSin(x))) << "sin " << x << ": " << sine << " against " << PortableSin(x);
    ASSERT_TRUE(SameResult(cosine, PortableCos(x))) << "cos " << x << ": " << cosine << " against " << PortableCos(x);
  }
}

// Inputs whose value lies so near a midpoint between doubles that the quick series cannot
// decide the rounding and the full one must; each expected value is the correctly rounded
// one, from 400-bit arithmetic (mpmath). On every system alike.
TEST(PortableTrig, HardToRoundInputsTakeTheFullSeries) {
  const struct {
    bool cosine;
    double x, expected;
  } cases[] = {
      {false, 0x1.c8d24bd7ad69p+2, 0x1.823905c21a595p-1},    {false, 0x1.03ec3ff15db1ep+2, -0x1.97416b4679db6p-1},
      {false, 0x1.fa4aca51163d4p+1, -0x1.742dd51086e8bp-1},  {false, 0x1.9a62b5f6cf07ep+9, -0x1.74c4fbe563fe7p-1},
      {false, -0x1.7e959c25f8749p+19, -0x1.7723d3b0038f4p-1}, {false, -0x1.bf58a806a46dfp+29, 0x1.b6e212540a048p-1},
      {true, -0x1.8f58da903d1d5p-1, 0x1.6bff2f36fdc4ap-1},   {true, 0x1.5cf92f91c1fdep-1, 0x1.8d9af3af837dep-1},
      {true, -0x1.3368ddcf05084p+1, -0x1.7a1c89c844028p-1},  {true, -0x1.3da6849dc796p+9, 0x1.87dc66373e1b9p-1},
      {true, 0x1.b5d694a970054p+29, -0x1.9967667cc4e5cp-1},
  };
  for (const auto& c : cases) {
    double sine, cosine;
    PortableSinCos(c.x, &sine, &cosine);
    EXPECT_EQ(c.cosine ? PortableCos(c.x) : PortableSin(c.x), c.expected) << (c.cosine ? "cos " : "sin ") << std::hexfloat << c.x;
    EXPECT_EQ(c.cosine ? cosine : sine, c.expected) << (c.cosine ? "sincos, cos " : "sincos, sin ") << std::hexfloat << c.x;
  }
}

// Past 2^30 the reduction would lose bits (k times a part of pi/2 is no longer exact
// beyond 2^32): there the C library answers, on every system the same as calling it.
// Checked against glibc, whose answers are correctly rounded as the compiler's own
// folding of std::sin on these constants is; Windows' C library may differ in the last bit.
#if defined(__GLIBC__)
TEST(PortableTrig, BeyondTheReductionLimitTheCLibraryAnswers) {
  for (const double x : {1073741825.5, 4294967297.25, 7984308645.3256445, -7984308645.3256445, 1e11 + 0.5, 3e15}) {
    EXPECT_EQ(PortableSin(x), std::sin(x)) << std::hexfloat << x;
    EXPECT_EQ(PortableCos(x), std::cos(x)) << std::hexfloat << x;
  }
}
#endif

#if defined(__GLIBC__) && defined(__x86_64__)
// Nearest to the 64-bit-mantissa value of glibc's long double routines, wherever those are
// clearly on one side of a midpoint between doubles.
TEST(PortableTrig, RoundsCorrectly) {
  std::mt19937_64 random(7);
  for (double range : {0.8, 10.0, 1e4, 1e8}) {
    std::uniform_real_distribution<double> pick(-range, range);
    for (int i = 0; i < 20000; ++i) {
      const double x = pick(random);
      for (bool cosine : {false, true}) {
        const long double exact = cosine ? cosl(x) : sinl(x);
        const double nearest = static_cast<double>(exact);
        const long double ulp = std::nextafter(nearest, 2.0 * nearest) - nearest;
        const long double offBy = std::fabs(exact - static_cast<long double>(nearest)) / std::fabs(ulp);
        if (offBy > 0.499L) continue;  // Too near a midpoint for the long double to decide
        ASSERT_EQ(cosine ? PortableCos(x) : PortableSin(x), nearest) << (cosine ? "cos " : "sin ") << x;
      }
    }
  }
}

// The show's pictures and spectrum did not change on Linux when these replaced the C
// library's: every star offset and every Hann weight is the same.
TEST(PortableTrig, ShowValuesMatchTheCLibrary) {
  for (int n = 0; n < 2048; ++n) {
    const double angle = 2.0 * kPi * n / 2048;
    ASSERT_EQ(static_cast<float>(0.5 - 0.5 * PortableCos(angle)), static_cast<float>(0.5 - 0.5 * std::cos(angle))) << n;
  }
  for (uint32_t ms = 0; ms <= 250000; ms += 13) {
    const double base = static_cast<double>(ms) / (3.0 * kPi);
    const double step = (kPi + kPi) / 7.0;
    for (int k = 0; k < 7; ++k) {
      const double angle = k * step + base;
      for (int radius : {1, 37, 300, 1024}) {
        ASSERT_EQ(TruncateToInt(radius * PortableCos(angle)), TruncateToInt(radius * std::cos(angle))) << angle;
        ASSERT_EQ(TruncateToInt(radius * PortableSin(angle)), TruncateToInt(radius * std::sin(angle))) << angle;
      }
    }
  }
}
#endif
