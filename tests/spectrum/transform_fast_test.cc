// The fast transform against the plain one, bit for bit.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/transform.h"
#include "tests/support/named_case.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

using test::PrintTo;

// Equal bits, except that any NaN matches any NaN: which of two NaN operands an addition
// passes on is the compiler's choice of operand order, and the file shows every NaN alike.
bool same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Runs both transforms on copies of `samples`, the fast one at every thread count of the
// tests; returns the first differing index, or -1.
long long firstDifference(const std::vector<Complex>& samples, bool forward) {
  std::vector<Complex> plain = samples;
  const int count = static_cast<int>(samples.size());
  if (!transformPlain(plain.data(), count, forward)) return -2;
  for (const int threads : test::kThreadCounts) {
    const test::WorkerCount workers(threads);
    std::vector<Complex> fast = samples;
    if (!transform(fast.data(), count, forward)) return -2;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (!same(fast[i].real(), plain[i].real()) || !same(fast[i].imag(), plain[i].imag())) {
        return static_cast<long long>(i);
      }
    }
  }
  return -1;
}

TEST(FastTransform, MatchesPlainOnRandomInputsOfEverySize) {
  std::mt19937 generator(2024);
  std::uniform_real_distribution<float> uniform(-1000.0f, 1000.0f);
  for (int m = 0; m <= 18; ++m) {
    std::vector<Complex> samples;
    for (int i = 0; i < (1 << m); ++i) samples.emplace_back(uniform(generator), uniform(generator));
    for (const bool forward : {true, false}) {
      EXPECT_EQ(firstDifference(samples, forward), -1) << "count 2^" << m << ", forward " << forward;
    }
  }
}

TEST(FastTransform, MatchesPlainForwardAtTheLargerSizes) {
  // The sizes a long record pads to, in the direction the spectrum takes.
  std::mt19937 generator(2026);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (const int m : {19, 20}) {
    std::vector<Complex> samples;
    for (int i = 0; i < (1 << m); ++i) samples.emplace_back(uniform(generator), uniform(generator));
    EXPECT_EQ(firstDifference(samples, true), -1) << "count 2^" << m;
  }
}

TEST(FastTransform, MatchesPlainOnRealSignalsWithPadding) {
  // What the loader produces: real values, then zeros up to the power of two.
  std::mt19937 generator(7);
  std::normal_distribution<float> normal(0.0f, 3.0f);
  for (const int m : {15, 17, 19}) {
    std::vector<Complex> samples(static_cast<std::size_t>(1) << m);
    for (std::size_t i = 0; i < samples.size() * 5 / 8; ++i) samples[i] = Complex(normal(generator));
    EXPECT_EQ(firstDifference(samples, true), -1) << "count 2^" << m;
  }
}

#ifdef TAVELO_EXHAUSTIVE_TESTS
// Above 2^24 samples the products 2^j * k no longer fit a float's significand in every
// form the angle could take: one random transform of 2^25 samples, about 800 MB and a
// minute of one core.
TEST(FastTransform, MatchesPlainAt2To25) {
  std::mt19937 generator(25);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<Complex> samples(std::size_t{1} << 25);
  for (Complex& sample : samples) sample = Complex(uniform(generator), uniform(generator));
  EXPECT_EQ(firstDifference(samples, true), -1);
}
#endif

struct SpecialCase {
  const char* name;
  float value;
};

class FastTransformSpecial : public testing::TestWithParam<SpecialCase> {};

// Non-finite, huge and subnormal values scattered among ordinary ones: overflows, NaNs
// from infinities, and quotients below the normal range all come out alike.
TEST_P(FastTransformSpecial, MatchesPlain) {
  std::mt19937 generator(99);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (const int m : {3, 10, 16}) {
    std::vector<Complex> samples;
    for (int i = 0; i < (1 << m); ++i) {
      const bool special = i % 37 == 5;
      samples.emplace_back(special ? GetParam().value : uniform(generator), 0.0f);
    }
    for (const bool forward : {true, false}) {
      EXPECT_EQ(firstDifference(samples, forward), -1) << "count 2^" << m << ", forward " << forward;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FastTransformSpecial,
                         testing::Values(SpecialCase{"Infinity", std::numeric_limits<float>::infinity()},
                                         SpecialCase{"MinusInfinity", -std::numeric_limits<float>::infinity()},
                                         SpecialCase{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                         SpecialCase{"Largest", std::numeric_limits<float>::max()},
                                         SpecialCase{"Subnormal", std::numeric_limits<float>::denorm_min() * 3.0f},
                                         SpecialCase{"MinusZero", -0.0f}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
