// The samples' tally: the count and the RMS of blocks of any size, held to a sum in long
// double of the same squares.

#include "run/summary_figures.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// A record whose squares span many orders of magnitude: a large offset on tiny values, so
// that a plain running sum would lose the small ones.
std::vector<double> record(std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t n = 0; n < count; ++n) {
    values[n] = (n % 1000 == 0 ? 1e6 : 1e-3) * std::sin(0.001 * static_cast<double>(n * n % 7919) + 0.3);
  }
  return values;
}

double referenceRms(const std::vector<double>& values) {
  long double sum = 0.0L;
  for (const double v : values) sum += static_cast<long double>(v) * v;
  return static_cast<double>(std::sqrt(sum / static_cast<long double>(values.size())));
}

struct BlockCase {
  const char* name;
  std::size_t count;
  std::size_t block;  // 0: the whole record at once
};

class SampleTallyBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P(SampleTallyBlocks, CountAndRmsOfTheWholeRecord) {
  const std::vector<double> values = record(GetParam().count);
  SampleTally tally;
  const std::size_t block = GetParam().block == 0 ? values.size() : GetParam().block;
  for (std::size_t at = 0; at < values.size(); at += block) {
    tally.add(values.data() + at, std::min(block, values.size() - at));
  }
  EXPECT_EQ(tally.count(), values.size());
  EXPECT_NEAR(tally.rms(), referenceRms(values), 4e-16 * referenceRms(values));
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleTallyBlocks,
                         testing::Values(BlockCase{"OneSample", 1, 0}, BlockCase{"WholeRecord", 100000, 0},
                                         BlockCase{"BlocksOfOne", 5000, 1}, BlockCase{"OddBlocks", 100000, 777},
                                         BlockCase{"BlocksOfAStream", 300000, 65536}),
                         test::RowName());

TEST(SampleTally, NoSamplesHaveNoRms) {
  SampleTally tally;
  tally.add(nullptr, 0);
  EXPECT_EQ(tally.count(), 0u);
  EXPECT_TRUE(std::isnan(tally.rms()));
}

}  // namespace
}  // namespace tavelo
