#include "spectrum/statistics.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

Statistics statisticsOf(const std::vector<Complex>& samples) {
  return computeStatistics(samples.data(), static_cast<int>(samples.size()));
}

std::vector<Complex> realSamples(const std::vector<float>& values) {
  return std::vector<Complex>(values.begin(), values.end());
}

struct ExactCase {
  const char* name;
  std::vector<Complex> samples;
  float average;
  float variance;
  float stdDev;
};

class StatisticsExact : public testing::TestWithParam<ExactCase> {};

TEST_P(StatisticsExact, GivesTheseBits) {
  const ExactCase& c = GetParam();
  const Statistics s = statisticsOf(c.samples);
  EXPECT_EQ(bits(s.average), bits(c.average)) << s.average;
  EXPECT_EQ(bits(s.variance), bits(c.variance)) << s.variance;
  EXPECT_EQ(bits(s.stdDev), bits(c.stdDev)) << s.stdDev;
}

// The padding zero counts as a sample. Since 0.2f is exactly 2 * 0.1f, the variance of the
// pair is 0.1f^2 / 2 rounded once: 0.0050000003 (the one-pass sum of squares gives
// 0.004999997). The standard deviation is the root of the stored single variance.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsExact,
    testing::Values(ExactCase{"OneTwoThreePadded", realSamples({1.0f, 2.0f, 3.0f, 0.0f}), 1.5f, 1.6666666f, 1.2909944f},
                    ExactCase{"TwoTwoTwoPadded", realSamples({2.0f, 2.0f, 2.0f, 0.0f}), 1.5f, 1.0f, 1.0f},
                    ExactCase{"TenthAndFifth", realSamples({0.1f, 0.2f}), 0.15000001f, 0.0050000003f, 0.07071068f},
                    ExactCase{"ImaginaryPartsIgnored",
                              {{1.0f, 5.0f}, {2.0f, -7.0f}, {3.0f, 1e30f}, {0.0f, NAN}},
                              1.5f,
                              1.6666666f,
                              1.2909944f},
                    ExactCase{"NegativeValues", realSamples({-1.0f, -3.0f}), -2.0f, 2.0f, 1.4142135f},
                    // The root of the double variance would round to 0x1.e3b51ap+2 instead.
                    ExactCase{"StdDevIsTheRootOfTheStoredVariance",
                              realSamples({0x1.8df55p+2f, -0x1.8af2d8p+2f, -0x1.de7cccp+2f}), -0x1.3cfc38p+1f,
                              0x1.c8fa6ep+5f, 0x1.e3b518p+2f},
                    // Tenths 0 to 0.9: a sum of squares kept in single would give 0x1.777778p-4.
                    ExactCase{"SquaresSummedInDouble",
                              realSamples({0.0f, 0x1.99999ap-4f, 0x1.99999ap-3f, 0x1.333334p-2f, 0x1.99999ap-2f, 0.5f,
                                           0x1.333334p-1f, 0x1.666666p-1f, 0x1.99999ap-1f, 0x1.ccccccp-1f}),
                              0x1.ccccccp-2f, 0x1.777776p-4f, 0x1.360808p-2f}),
    test::RowName());

struct ConstantCase {
  const char* name;
  float value;
  int count;
};

class StatisticsConstant : public testing::TestWithParam<ConstantCase> {};

TEST_P(StatisticsConstant, HasNoSpread) {
  const ConstantCase& c = GetParam();
  const Statistics s = statisticsOf(std::vector<Complex>(static_cast<std::size_t>(c.count), Complex(c.value)));
  EXPECT_EQ(bits(s.average), bits(c.value));
  EXPECT_EQ(bits(s.variance), bits(0.0f));
  EXPECT_EQ(bits(s.stdDev), bits(0.0f));
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsConstant,
                         testing::Values(ConstantCase{"PointThreePair", 0.3f, 2}, ConstantCase{"Zeros", 0.0f, 8},
                                         ConstantCase{"TenthTimes1024", 0.1f, 1024},
                                         ConstantCase{"NegativeTimes5", -7.25f, 5},
                                         ConstantCase{"LargeTimes4096", 3.0e37f, 4096}),
                         test::RowName());

struct SingleCase {
  const char* name;
  float value;
};

class StatisticsSingleSample : public testing::TestWithParam<SingleCase> {};

TEST_P(StatisticsSingleSample, VarianceIsUndefined) {
  const float value = GetParam().value;
  const Statistics s = statisticsOf({Complex(value)});
  EXPECT_EQ(bits(s.average), bits(value));
  EXPECT_TRUE(std::isnan(s.variance)) << s.variance;
  EXPECT_TRUE(std::isnan(s.stdDev)) << s.stdDev;
}

// Zero is what an empty data file loads as.
INSTANTIATE_TEST_SUITE_P(Cases, StatisticsSingleSample,
                         testing::Values(SingleCase{"Three", 3.0f}, SingleCase{"Tenth", 0.1f},
                                         SingleCase{"PointThree", 0.3f}, SingleCase{"Zero", 0.0f},
                                         SingleCase{"Negative", -2.5f}),
                         test::RowName());

struct PairCase {
  const char* name;
  float low;
  int ulps;
};

class StatisticsNearlyEqualPair : public testing::TestWithParam<PairCase> {};

// Two samples a and b have variance (a - b)^2 / 2; for nearly equal floats the difference
// and its square are exact in double, so the result is that value rounded once.
TEST_P(StatisticsNearlyEqualPair, IsTheCorrectlyRoundedVariance) {
  const PairCase& c = GetParam();
  float high = c.low;
  for (int i = 0; i < c.ulps; ++i) high = std::nextafter(high, INFINITY);
  const double difference = double(high) - double(c.low);
  const float expected = static_cast<float>(difference * difference / 2.0);
  for (const auto& samples : {realSamples({c.low, high}), realSamples({high, c.low})}) {
    const Statistics s = statisticsOf(samples);
    EXPECT_GT(s.variance, 0.0f);
    EXPECT_EQ(bits(s.variance), bits(expected)) << s.variance << " vs " << expected;
    EXPECT_EQ(bits(s.stdDev), bits(static_cast<float>(std::sqrt(double(expected)))));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsNearlyEqualPair,
                         testing::Values(PairCase{"PointThreeOneUlp", 0.3f, 1}, PairCase{"OneOneUlp", 1.0f, 1},
                                         PairCase{"TenThousandThreeUlps", 1.0e4f, 3},
                                         PairCase{"NegativeLargeOneUlp", -123456.7f, 1},
                                         PairCase{"SmallOneUlp", 1.0e-10f, 1}),
                         test::RowName());

// Half the samples one ulp above the others: variance d^2 * n / (4 (n - 1)) for ulp d.
// A single-precision sum of squares near 1e11 would swamp it entirely.
TEST(StatisticsNearlyEqual, ManySamplesOneUlpApartKeepTheirSpread) {
  const float low = 1.0e4f;
  const float high = std::nextafter(low, INFINITY);
  const int n = 1000;
  std::vector<Complex> samples;
  for (int i = 0; i < n; ++i) samples.emplace_back(i % 2 == 0 ? low : high);
  const Statistics s = statisticsOf(samples);
  const double d = double(high) - double(low);
  const double expected = d * d * n / (4.0 * (n - 1));
  EXPECT_GT(s.variance, 0.0f);
  EXPECT_NEAR(s.variance, expected, expected * 1e-6);
  EXPECT_NEAR(s.stdDev, std::sqrt(expected), std::sqrt(expected) * 1e-6);
}

}  // namespace
}  // namespace tavelo
