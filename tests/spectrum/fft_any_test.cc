#include "spectrum/fft_any.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"

namespace tavelo {
namespace {

std::vector<double> noise(std::size_t n, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(n);
  for (double& v : values) v = uniform(generator);
  return values;
}

std::vector<ComplexDouble> complexNoise(std::size_t n, unsigned seed) {
  const std::vector<double> parts = noise(2 * n, seed);
  std::vector<ComplexDouble> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = ComplexDouble(parts[2 * i], parts[2 * i + 1]);
  return values;
}

double largestModulus(const std::vector<ComplexDouble>& values) {
  double largest = 0.0;
  for (const ComplexDouble& v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

// The largest distance of a value from its reference, relative to the largest reference.
double relativeError(const std::vector<ComplexDouble>& got, const std::vector<ComplexDouble>& want) {
  EXPECT_EQ(got.size(), want.size());
  double worst = 0.0;
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
  const double scale = largestModulus(want);
  return scale > 0.0 ? worst / scale : worst;
}

// Lengths for every path: single stages of each radix, odd generic factors, long smooth
// lengths split in two, and primes through the chirp-z convolution.
const std::size_t kLengths[] = {1,    2,    3,    4,     5,     6,     7,     8,     9,     11,   12,
                                16,   30,   31,   37,    64,    97,    210,   243,   1009,  1024, 4096,
                                6561, 10000, 29791, 32768, 59049, 65536, 65537, 100000, 1048576, 1048573};

class FftAnyLength : public testing::TestWithParam<std::size_t> {};

TEST_P(FftAnyLength, RealTransformMatchesNumpy) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const std::size_t n = GetParam();
  const std::vector<double> x = noise(n, static_cast<unsigned>(n));
  const std::optional<std::vector<double>> pairs = test::scipyReference("rfft", x, {});
  ASSERT_TRUE(pairs.has_value());
  std::vector<ComplexDouble> want(pairs->size() / 2);
  for (std::size_t k = 0; k < want.size(); ++k) want[k] = ComplexDouble((*pairs)[2 * k], (*pairs)[2 * k + 1]);
  EXPECT_LT(relativeError(realFft(x), want), 1e-14) << n;
}

TEST_P(FftAnyLength, ComplexTransformMatchesTheDirectSum) {
  const std::size_t n = GetParam();
  if (n > 10000) GTEST_SKIP() << "the direct sum takes n^2 steps";
  const std::vector<ComplexDouble> x = complexNoise(n, static_cast<unsigned>(n) + 7);
  EXPECT_LT(relativeError(fft(x), directDft(x)), 1e-14) << n;
}

TEST_P(FftAnyLength, InverseUndoesForward) {
  const std::size_t n = GetParam();
  const std::vector<ComplexDouble> x = complexNoise(n, static_cast<unsigned>(n) + 11);
  const FftPlan plan(n);
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  std::vector<ComplexDouble> y = x;
  plan.forward(y.data(), scratch.data());
  plan.inverse(y.data(), scratch.data());
  for (ComplexDouble& v : y) v /= double(n);
  EXPECT_LT(relativeError(y, x), 1e-14) << n;
}

// A cosine of a whole number of periods has exactly two lines of n/2; every other line
// is rounding error, which with exactly rounded twiddles stays near 1e-16 of the peak.
TEST_P(FftAnyLength, WholeCycleCosineHasTwoLinesOnly) {
  const std::size_t n = GetParam();
  if (n < 3) GTEST_SKIP() << "needs a line between DC and Nyquist";
  const std::size_t cycles = std::max<std::size_t>(1, n / 7);
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t index = (j * cycles) % n;
    x[j] = std::cos(2.0 * std::numbers::pi * double(index) / double(n));
  }
  const std::vector<ComplexDouble> spectrum = realFft(x);
  std::vector<ComplexDouble> want(spectrum.size());
  want[cycles] = cycles * 2 == n ? double(n) : double(n) / 2.0;
  EXPECT_LT(relativeError(spectrum, want), 1e-14) << n;
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftAnyLength, testing::ValuesIn(kLengths),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return "N" + std::to_string(info.param);
                         });

TEST(FftAny, OnePlanServesSeveralTransforms) {
  const FftPlan plan(1009);
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::vector<ComplexDouble> x = complexNoise(1009, seed);
    const std::vector<ComplexDouble> want = directDft(x);
    plan.forward(x.data(), scratch.data());
    EXPECT_LT(relativeError(x, want), 1e-14) << seed;
  }
}

}  // namespace
}  // namespace tavelo
