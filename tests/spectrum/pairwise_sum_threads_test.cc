// The pairwise sum on the worker threads against the one on the calling thread, bit for
// bit, at lengths around the subtree size and the block size, at every thread count;
// and the long passes built on it (detrend) likewise against their one-thread results.

#include "spectrum/pairwise_sum_threads.h"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/detrend.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

std::vector<double> terms(std::size_t n, unsigned seed) {
  std::mt19937_64 generator(seed);
  // Magnitudes over many orders, so that the order of the additions shows.
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> values(n);
  for (double& v : values) v = std::ldexp(mantissa(generator), exponent(generator));
  return values;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(PairwiseSumOnThreads, EqualsTheSumOnOneThread) {
  for (const std::size_t n : {0u, 1u, 127u, 128u, 129u, 65535u, 65536u, 65537u, 131075u, 1000007u}) {
    const std::vector<double> x = terms(n, static_cast<unsigned>(n) + 1);
    const double want = pairwiseSum(x.data(), x.size());
    for (const int threads : test::kThreadCounts) {
      const test::WorkerCount workers(threads);
      EXPECT_TRUE(sameBits(pairwiseSumOnThreads(x.data(), x.size()), want)) << n << " " << test::threadsName(threads);
      // An offset range cuts the tree elsewhere.
      if (n > 10) {
        const auto term = [&x](std::size_t i) { return x[i] * 3.0; };
        EXPECT_TRUE(sameBits(pairwiseSumOnThreads(5, n, term), pairwiseSum(5, n, term))) << n;
      }
    }
  }
}

TEST(PairwiseSumOnThreads, DetrendOfALongRecordIsTheSameOnEveryThreadCount) {
  for (const Detrend kind : {Detrend::kConstant, Detrend::kLinear}) {
    const std::vector<double> x = terms(300001, 7);
    std::vector<double> want = x;
    {
      const test::WorkerCount one(1);
      detrend(want.data(), want.size(), kind);
    }
    for (const int threads : test::kThreadCounts) {
      const test::WorkerCount workers(threads);
      std::vector<double> got = x;
      detrend(got.data(), got.size(), kind);
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(sameBits(got[i], want[i])) << detrendName(kind) << " " << test::threadsName(threads) << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavelo
