/*
 * Checks detrend() against SciPy's residuals over a table of kinds and lengths, then against
 * results known by hand. Each table case builds a noisy ramp, passes it to SciPy and only then
 * detrends the same vector in place, so the reference has to be taken before the call. The
 * comparison is skipped where SciPy is not available; the later tests do not need it.
 */
#include "spectrum/detrend.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/spectrum/scipy_reference.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct DetrendCase {
  const char* name;
  Detrend detrend;
  std::size_t length;
};

// Noise on a steep line far from zero: the mean and the slope both matter.
std::vector<double> rampWithNoise(std::size_t n) {
  // Seeding with the length makes each case repeatable and gives each length its own noise.
  std::mt19937_64 generator(n);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = 1000.0 + 0.37 * double(i) + normal(generator);
  return values;
}

class DetrendAgainstScipy : public testing::TestWithParam<DetrendCase> {};

TEST_P(DetrendAgainstScipy, SameResiduals) {
  if (!test::scipyAvailable()) GTEST_SKIP() << test::kNoScipy;
  const DetrendCase& c = GetParam();
  std::vector<double> values = rampWithNoise(c.length);
  const auto theirs = test::scipyReference("detrend", values, {detrendName(c.detrend)});
  ASSERT_TRUE(theirs);
  detrend(values.data(), values.size(), c.detrend);
  ASSERT_EQ(values.size(), theirs->size());
  // Relative to the data's size, about 1000 + 0.37 n.
  const double scale = 1000.0 + 0.37 * double(c.length);
  // For 1009 values the scale is 1373.33, so a residual may differ by about 1.4e-9.
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], (*theirs)[i], 1e-12 * scale) << i;
}

// One or two points lie on a line exactly, so those linear cases leave only rounding error; three
// is the first length with real residuals.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetrendAgainstScipy,
    testing::Values(DetrendCase{"NoneOf7", Detrend::kNone, 7}, DetrendCase{"ConstantOf1", Detrend::kConstant, 1},
                    DetrendCase{"ConstantOf1009", Detrend::kConstant, 1009},
                    DetrendCase{"LinearOf1", Detrend::kLinear, 1}, DetrendCase{"LinearOf2", Detrend::kLinear, 2},
                    DetrendCase{"LinearOf3", Detrend::kLinear, 3}, DetrendCase{"LinearOf1009", Detrend::kLinear, 1009},
                    DetrendCase{"LinearOf100000", Detrend::kLinear, 100000}),
    test::RowName());

TEST(Detrend, LinearRemovesAnExactLineAndConstantKeepsItsSlope) {
  std::vector<double> line(50);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = 3.0 - 0.5 * double(i);
  std::vector<double> linear = line;
  detrend(linear.data(), linear.size(), Detrend::kLinear);
  for (double v : linear) EXPECT_NEAR(v, 0.0, 1e-13);
  std::vector<double> constant = line;
  detrend(constant.data(), constant.size(), Detrend::kConstant);
  // The mean of the line is 3 - 0.5 * 24.5 = -9.25, so its ends 3 and -21.5 become 12.25 and
  // -12.25.
  EXPECT_NEAR(constant.front(), 0.5 * 49.0 / 2.0, 1e-13);
  EXPECT_NEAR(constant.back(), -0.5 * 49.0 / 2.0, 1e-13);
}

TEST(Detrend, NamesParseBack) {
  for (Detrend d : {Detrend::kNone, Detrend::kConstant, Detrend::kLinear}) {
    EXPECT_EQ(parseDetrend(detrendName(d)), d);
  }
  EXPECT_FALSE(parseDetrend("quadratic"));
  EXPECT_FALSE(parseDetrend(""));
}

}  // namespace
}  // namespace tavelo
