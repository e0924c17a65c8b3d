// The accurate transform: the fast path against the plain one bit for bit, and the plain
// one against a direct sum in long double.

#include "spectrum/accurate_transform.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

using Value = std::complex<double>;

bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// The first index where the two paths differ, -1 when none does, -2 when one refused.
long long firstDifference(const std::vector<Complex>& samples) {
  std::vector<Value> fast;
  std::vector<Value> plain;
  if (!accurateTransform(samples, fast) || !accurateTransformPlain(samples, plain)) return -2;
  if (fast.size() != samples.size() || plain.size() != samples.size()) return -2;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!same(fast[i].real(), plain[i].real()) || !same(fast[i].imag(), plain[i].imag())) {
      return static_cast<long long>(i);
    }
  }
  return -1;
}

std::vector<Complex> randomSamples(int count, unsigned seed, bool real) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> uniform(-1000.0f, 1000.0f);
  std::vector<Complex> samples;
  for (int i = 0; i < count; ++i) samples.emplace_back(uniform(generator), real ? 0.0f : uniform(generator));
  return samples;
}

TEST(AccurateTransform, FastMatchesPlainAtEverySize) {
  for (int m = 0; m <= 19; ++m) {
    EXPECT_EQ(firstDifference(randomSamples(1 << m, 100u + unsigned(m), m % 2 == 0)), -1) << "count 2^" << m;
  }
}

TEST(AccurateTransform, FastMatchesPlainOnSpecialValues) {
  const float specials[] = {std::numeric_limits<float>::infinity(),   -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),  std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), -0.0f};
  for (const float special : specials) {
    for (const int m : {3, 12, 15}) {
      std::vector<Complex> samples = randomSamples(1 << m, 5, true);
      for (std::size_t i = 5; i < samples.size(); i += 37) samples[i] = Complex(special);
      EXPECT_EQ(firstDifference(samples), -1) << "value " << special << ", count 2^" << m;
    }
  }
}

// The direct sum, each angle reduced exactly as r*n mod N before it is formed.
std::vector<Value> directDft(const std::vector<Complex>& samples) {
  const std::size_t n = samples.size();
  std::vector<Value> result(n);
  const long double twoPi = 6.283185307179586476925286766559005768L;
  for (std::size_t r = 0; r < n; ++r) {
    long double re = 0.0L;
    long double im = 0.0L;
    for (std::size_t k = 0; k < n; ++k) {
      const long double angle = twoPi * static_cast<long double>((r * k) % n) / static_cast<long double>(n);
      const long double c = std::cos(angle);
      const long double s = -std::sin(angle);
      const long double xr = samples[k].real();
      const long double xi = samples[k].imag();
      re += xr * c - xi * s;
      im += xr * s + xi * c;
    }
    result[r] = Value(static_cast<double>(re / static_cast<long double>(n)),
                      static_cast<double>(im / static_cast<long double>(n)));
  }
  return result;
}

TEST(AccurateTransform, PlainAgreesWithTheDirectSum) {
  for (int m = 0; m <= 10; ++m) {
    const std::vector<Complex> samples = randomSamples(1 << m, 7u * unsigned(m) + 1u, m % 3 == 0);
    std::vector<Value> plain;
    ASSERT_TRUE(accurateTransformPlain(samples, plain));
    const std::vector<Value> direct = directDft(samples);
    double largest = 0.0;
    for (const Value& v : direct) largest = std::max(largest, std::abs(v));
    for (std::size_t r = 0; r < samples.size(); ++r) {
      // Rounding grows with the stage count; far below anything single precision shows.
      ASSERT_LE(std::abs(plain[r] - direct[r]), 4e-16 * (m + 1) * largest) << "count 2^" << m << ", r " << r;
    }
  }
}

struct SmallCase {
  const char* name;
  std::vector<Complex> samples;
  std::vector<Value> spectrum;
};

// Results that are exact in binary, pinned value for value.
TEST(AccurateTransform, SmallSpectraAreExact) {
  // The twiddle of a quarter turn: the double cosine of the double pi/2, not zero.
  const double q = 0.25 * std::cos(M_PI / 2);
  const SmallCase cases[] = {
      {"One", {Complex(3.5f, -1.0f)}, {Value(3.5, -1.0)}},
      {"Two", {Complex(1.0f), Complex(3.0f)}, {Value(2.0, 0.0), Value(-1.0, 0.0)}},
      {"FourImpulseAtOne",
       {Complex(0.0f), Complex(1.0f), Complex(0.0f), Complex(0.0f)},
       {Value(0.25, 0.0), Value(q, -0.25), Value(-0.25, 0.0), Value(-q, 0.25)}},
  };
  for (const SmallCase& c : cases) {
    for (const auto run : {accurateTransform, accurateTransformPlain}) {
      std::vector<Value> spectrum;
      ASSERT_TRUE(run(c.samples, spectrum)) << c.name;
      ASSERT_EQ(spectrum.size(), c.spectrum.size()) << c.name;
      for (std::size_t r = 0; r < spectrum.size(); ++r) {
        EXPECT_EQ(spectrum[r].real(), c.spectrum[r].real()) << c.name << " r " << r;
        EXPECT_EQ(spectrum[r].imag(), c.spectrum[r].imag()) << c.name << " r " << r;
      }
    }
  }
}

TEST(AccurateTransform, RefusesCountsThatAreNoPowerOfTwo) {
  for (const std::size_t count : {0u, 3u, 6u, 1000u}) {
    const std::vector<Complex> samples(count, Complex(1.0f));
    std::vector<Value> spectrum(4);
    EXPECT_FALSE(accurateTransform(samples, spectrum)) << count;
    EXPECT_TRUE(spectrum.empty()) << count;
    EXPECT_FALSE(accurateTransformPlain(samples, spectrum)) << count;
    EXPECT_TRUE(spectrum.empty()) << count;
  }
}

// A tone on a bin has no leakage: every other bin is at the level of double rounding,
// where the legacy transform's twiddles from single-precision angles leave false lines.
TEST(AccurateTransform, ToneOnABinLeavesNoFalseLines) {
  const int count = 1 << 16;
  const int bin = 1234;
  std::vector<Complex> samples(count);
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] =
        Complex(static_cast<float>(std::cos(2.0 * M_PI * double(bin) * double(i) / double(count))));
  }
  std::vector<Value> spectrum;
  ASSERT_TRUE(accurateTransform(samples, spectrum));
  EXPECT_NEAR(std::abs(spectrum[bin]), 0.5, 1e-7);
  EXPECT_NEAR(std::abs(spectrum[count - bin]), 0.5, 1e-7);
  double falseLine = 0.0;
  for (int r = 0; r < count; ++r) {
    if (r != bin && r != count - bin) falseLine = std::max(falseLine, std::abs(spectrum[static_cast<std::size_t>(r)]));
  }
  // The float samples themselves carry noise near 1e-8 relative; nothing stands out.
  EXPECT_LT(falseLine, 1e-7);
}

// Real double samples: the fast path equals the plain one bit for bit, and samples that
// are floats give the very spectrum of the single-precision set.
TEST(AccurateRealTransform, EqualsThePlainPathAndTheSinglePrecisionSet) {
  for (const int count : {1, 2, 64, 1 << 15}) {
    std::mt19937 generator(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::vector<double> reals(static_cast<std::size_t>(count));
    std::vector<double> floats(reals.size());
    std::vector<Complex> set(reals.size());
    for (std::size_t i = 0; i < reals.size(); ++i) {
      reals[i] = uniform(generator);
      set[i] = Complex(static_cast<float>(reals[i]));
      floats[i] = set[i].real();
    }
    std::vector<Value> fast;
    std::vector<Value> plain;
    ASSERT_TRUE(accurateRealTransform(reals, fast));
    ASSERT_TRUE(accurateRealTransformPlain(reals, plain));
    ASSERT_EQ(fast.size(), reals.size());
    std::vector<Value> fromFloats;
    std::vector<Value> fromSet;
    ASSERT_TRUE(accurateRealTransform(floats, fromFloats));
    ASSERT_TRUE(accurateTransform(set, fromSet));
    for (std::size_t r = 0; r < reals.size(); ++r) {
      ASSERT_TRUE(same(fast[r].real(), plain[r].real()) && same(fast[r].imag(), plain[r].imag())) << count << " " << r;
      ASSERT_TRUE(same(fromFloats[r].real(), fromSet[r].real()) && same(fromFloats[r].imag(), fromSet[r].imag()))
          << count << " " << r;
    }
  }
  std::vector<Value> spectrum(2);
  EXPECT_FALSE(accurateRealTransform(std::vector<double>(3, 1.0), spectrum));
  EXPECT_TRUE(spectrum.empty());
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// The transform that uses its samples up gives the spectrum of the one that keeps them,
// bit for bit, and leaves the samples empty; a count that is no power of two is refused
// with the samples as they were.
TEST(AccurateRealTransformInPlace, EqualsTheTransformThatKeepsItsSamples) {
  for (const int count : {1, 2, 4, 8, 1024, 1 << 15, 1 << 17}) {
    std::mt19937 generator(static_cast<unsigned>(count) + 1);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::vector<double> samples(static_cast<std::size_t>(count));
    for (double& s : samples) s = uniform(generator);
    if (count >= 4) samples[3] = std::numeric_limits<double>::infinity();
    std::vector<Value> kept;
    ASSERT_TRUE(accurateRealTransform(samples, kept));
    std::vector<Value> used;
    ASSERT_TRUE(accurateRealTransformInPlace(samples, used));
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(samples.capacity(), 0u);
    ASSERT_EQ(used.size(), kept.size());
    for (std::size_t r = 0; r < kept.size(); ++r) {
      ASSERT_TRUE(same(used[r].real(), kept[r].real()) && same(used[r].imag(), kept[r].imag())) << count << " " << r;
    }
  }
  for (const std::size_t count : {0u, 3u, 6u, 1000u}) {
    std::vector<double> samples(count, 2.0);
    std::vector<Value> spectrum(2);
    EXPECT_FALSE(accurateRealTransformInPlace(samples, spectrum)) << count;
    EXPECT_EQ(samples, std::vector<double>(count, 2.0)) << count;
    EXPECT_TRUE(spectrum.empty()) << count;
  }
}

}  // namespace
}  // namespace tavelo
