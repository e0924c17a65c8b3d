#include "spectrum/fft_any.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <numbers>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/parallel_tasks.h"
#include "tests/spectrum/scipy_reference.h"
#include "tests/support/thread_counts.h"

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
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    worst = std::max(worst, std::abs(got[i] - want[i]));
  const double scale = largestModulus(want);
  return scale > 0.0 ? worst / scale : worst;
}

// Lengths for every path: single stages of each radix, odd generic factors, long smooth
// lengths split in two, and primes through the chirp-z convolution.
const std::size_t kLengths[] = {1,    2,     3,     4,     5,     6,     7,     8,      9,       11,     12,
                                16,   30,    31,    37,    64,    97,    210,   243,    1009,    1024,   4096,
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

// The direct sum takes n^2 steps: the lengths up to 10000.
class FftAnyShortLength : public testing::TestWithParam<std::size_t> {};

TEST_P(FftAnyShortLength, ComplexTransformMatchesTheDirectSum) {
  const std::size_t n = GetParam();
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

// A cosine of a whole number of periods has exactly two lines of n/2 (one of n at DC or
// Nyquist); every other line
// is rounding error, which with exactly rounded twiddles stays near 1e-16 of the peak.
TEST_P(FftAnyLength, WholeCycleCosineHasTwoLinesOnly) {
  const std::size_t n = GetParam();
  const std::size_t cycles = n / 7;  // 0, a constant, for the shortest lengths
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t index = (j * cycles) % n;
    x[j] = std::cos(2.0 * std::numbers::pi * double(index) / double(n));
  }
  const std::vector<ComplexDouble> spectrum = realFft(x);
  std::vector<ComplexDouble> want(spectrum.size());
  want[cycles] = cycles == 0 || cycles * 2 == n ? double(n) : double(n) / 2.0;
  EXPECT_LT(relativeError(spectrum, want), 1e-14) << n;
}

std::string lengthName(const testing::TestParamInfo<std::size_t>& info) {
  std::string name = "N";
  name += std::to_string(info.param);
  return name;
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftAnyLength, testing::ValuesIn(kLengths), lengthName);
INSTANTIATE_TEST_SUITE_P(Lengths, FftAnyShortLength,
                         testing::ValuesIn(std::begin(kLengths),
                                           std::find(std::begin(kLengths), std::end(kLengths), 29791)),
                         lengthName);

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

// Plans asked for the first outputs only: a chirp-z length convolves over fewer points
// and must still give those outputs exactly; a smooth length gives them all anyway.
TEST(FftAny, FirstOutputsOnly) {
  struct Case {
    std::size_t n;
    std::size_t outputs;
  };
  for (const Case c : {Case{1009, 505}, Case{1009, 1}, Case{1009, 1009}, Case{97, 49}, Case{2 * 37, 38},
                       Case{4096, 2049}, Case{65537, 32769}}) {
    const std::vector<ComplexDouble> x = complexNoise(c.n, static_cast<unsigned>(c.n + c.outputs));
    // The direct sum where it is short, the full transform (tested above) beyond.
    const std::vector<ComplexDouble> full = c.n <= 1009 ? directDft(x) : fft(x);
    const FftPlan plan(c.n, c.outputs);
    std::vector<ComplexDouble> scratch(plan.scratchSize());
    std::vector<ComplexDouble> y = x;
    plan.forward(y.data(), scratch.data());
    y.resize(c.outputs);
    const std::vector<ComplexDouble> want(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.outputs));
    EXPECT_LT(relativeError(y, want), 1e-14) << c.n << " " << c.outputs;
  }
}

// Memory that runs out in one task on a worker thread reaches the caller as std::bad_alloc
// once every task has ended, at every thread count; without a failure every task runs.
TEST(ParallelTasks, MemoryRunningOutInATaskIsThrownToTheCaller) {
  for (int threads : test::kThreadCounts) {
    const test::WorkerCount workers(threads);
    std::atomic<int> ran{0};
    EXPECT_THROW(parallelTasks(200,
                               [&](std::size_t i) {
                                 ran++;
                                 if (i == 37) throw std::bad_alloc();
                               }),
                 std::bad_alloc)
        << test::threadsName(threads);
    EXPECT_GE(ran.load(), 38) << test::threadsName(threads);
    std::vector<int> done(200, 0);
    parallelTasks(done.size(), [&](std::size_t i) { done[i] = 1; });
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 200) << test::threadsName(threads);
  }
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

bool sameBits(const std::vector<ComplexDouble>& a, const std::vector<ComplexDouble>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a[i].real()) != std::bit_cast<std::uint64_t>(b[i].real()) ||
        std::bit_cast<std::uint64_t>(a[i].imag()) != std::bit_cast<std::uint64_t>(b[i].imag())) {
      return false;
    }
  }
  return true;
}

std::vector<ComplexDouble> realForward(const RealFftPlan& plan, const std::vector<double>& x) {
  std::vector<ComplexDouble> output(plan.outputSize());
  std::vector<ComplexDouble> scratch(plan.scratchSize());
  plan.forward(x.data(), output.data(), scratch.data());
  return output;
}

// The packed transform in its own room against forward() with its separate output, bit
// for bit: every even length's path (stages, a half length split in two, a chirp-z half,
// a half of 1 and of 2, the middle bin of an even half), with lean tables from 2^20 on.
TEST(RealFftPacked, EqualsTheTransformWithItsOwnOutput) {
  for (const std::size_t n : {2u, 4u, 6u, 8u, 10u, 12u, 14u, 30u, 62u, 74u, 128u, 1000u, 1024u, 8198u, 65536u, 65538u,
                              200000u, 1048576u, 2097152u}) {
    const std::vector<double> x = noise(n, static_cast<unsigned>(n) + 3);
    const RealFftPlan plan(n);
    std::vector<ComplexDouble> packed(plan.outputSize());
    for (std::size_t j = 0; j < n / 2; ++j) packed[j] = ComplexDouble(x[2 * j], x[2 * j + 1]);
    // Garbage in the last value, which the transform must write and never read.
    packed.back() = ComplexDouble(std::numeric_limits<double>::quiet_NaN(), 5.0);
    std::vector<ComplexDouble> scratch(plan.packedScratchSize());
    plan.forwardPacked(packed.data(), scratch.data());
    EXPECT_TRUE(sameBits(packed, realForward(plan, x))) << n;
    if (n <= 1024) {
      std::vector<ComplexDouble> direct = directDft(std::vector<ComplexDouble>(x.begin(), x.end()));
      direct.resize(n / 2 + 1);
      EXPECT_LT(relativeError(packed, direct), 1e-14) << n;
    }
  }
}

// The scratch of a packed transform is half the length unless the half length goes
// through the chirp-z convolution.
TEST(RealFftPacked, ScratchIsHalfTheLengthForASmoothHalf) {
  for (const std::size_t n : {2u, 64u, 1000u, 65536u, 2097152u})
    EXPECT_LE(RealFftPlan(n).packedScratchSize(), n / 2) << n;
  EXPECT_GT(RealFftPlan(2 * 4099).packedScratchSize(), 4099u);
}

// Plans long enough to look their twiddles up from an octant give the whole table's
// results bit for bit, real and complex, split in two or not, one plan used twice.
TEST(FftAnyTables, LeanTablesGiveTheWholeTablesResults) {
  for (const std::size_t n : {1048576u, 2097152u}) {
    const std::vector<double> x = noise(n, static_cast<unsigned>(n) + 5);
    const RealFftPlan lean(n);
    const RealFftPlan whole(n, TwiddleTables::kWhole);
    EXPECT_TRUE(sameBits(realForward(lean, x), realForward(whole, x))) << n;
    EXPECT_TRUE(sameBits(realForward(lean, x), realForward(lean, x))) << n;
  }
  for (const std::size_t n : {1048576u, 1179648u}) {
    const std::vector<ComplexDouble> x = complexNoise(n, static_cast<unsigned>(n) + 9);
    const FftPlan lean(n);
    const FftPlan whole(n, n, TwiddleTables::kWhole);
    std::vector<ComplexDouble> a = x;
    std::vector<ComplexDouble> b = x;
    std::vector<ComplexDouble> scratch(lean.scratchSize());
    lean.forward(a.data(), scratch.data());
    whole.forward(b.data(), scratch.data());
    EXPECT_TRUE(sameBits(a, b)) << n;
  }
}

}  // namespace
}  // namespace tavelo
