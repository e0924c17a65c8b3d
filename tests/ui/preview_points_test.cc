#include "ui/preview_points.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo::ui {
namespace {

using test::PrintTo;

// A spectrum whose magnitudes are exactly `m` (real parts only, so sqrt(m * m) == m).
std::vector<Complex> withMagnitudes(std::vector<float> m) { return std::vector<Complex>(m.begin(), m.end()); }

std::vector<PreviewPoint> points(const std::vector<Complex>& spectrum, int width, int height) {
  return previewPoints(spectrum.data(), static_cast<int>(spectrum.size()), width, height);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PreviewPoints, OneValueGivesNoPoint) { EXPECT_TRUE(points(withMagnitudes({7}), 60, 57).empty()); }

TEST(PreviewPoints, TwoValuesGiveOnlyTheStartingPoint) {
  // Index 1 = N/2 is neither drawn nor used: one point, so no line.
  EXPECT_EQ(points(withMagnitudes({3, 100}), 60, 100), (std::vector<PreviewPoint>{{0, 9}}));
}

TEST(PreviewPoints, FourValuesGiveOneSegmentToHalfTheWidth) {
  // 1 - 0.9f = 0.10000002384: trunc(10.0000024) - 1 = 9 for the largest; zero at H - 1.
  EXPECT_EQ(points(withMagnitudes({2, 0, 50, 0}), 61, 100), (std::vector<PreviewPoint>{{0, 9}, {30, 99}}));
}

TEST(PreviewPoints, HalfOfTheLargestLandsNearTheMiddle) {
  // (1 - 0.45f-ish) * 100: 1 - 0.5 * 0.89999997615814208984375 = 0.55000001192 -> 55 - 1.
  EXPECT_EQ(points(withMagnitudes({4, 2, 0, 0}), 40, 100), (std::vector<PreviewPoint>{{0, 9}, {20, 54}}));
}

struct LargestCase {
  const char* name;
  int index;  // where the largest magnitude sits, among 0 .. 7 of N = 16
  int height;
  int expectedY;  // trunc(0.10000002384 * height) - 1, worked out by hand
};

class LargestMagnitude : public testing::TestWithParam<LargestCase> {};

TEST_P(LargestMagnitude, LandsAtATenthOfTheHeightWhicheverIndexCarriesIt) {
  const LargestCase& c = GetParam();
  std::vector<float> m(16, 1.0f);
  m[static_cast<std::size_t>(c.index)] = 8.0f;
  const std::vector<PreviewPoint> p = points(withMagnitudes(m), 80, c.height);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[static_cast<std::size_t>(c.index)].y, c.expectedY);
  EXPECT_EQ(p[static_cast<std::size_t>(c.index)].x, 10 * c.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, LargestMagnitude,
                         testing::Values(LargestCase{"AtIndexZero", 0, 100, 9}, LargestCase{"AtIndexThree", 3, 100, 9},
                                         LargestCase{"AtTheLastDrawnIndex", 7, 100, 9},
                                         // With 0.9 in double, (1 - 0.9) * 10 = 0.99999999999999978 would give -1.
                                         LargestCase{"HeightTen", 5, 10, 0}, LargestCase{"HeightFiftySeven", 2, 57, 4},
                                         LargestCase{"HeightThousand", 1, 1000, 99}),
                         test::RowName());

TEST(PreviewPoints, ScaleIsTheLargestMagnitudeRoundedToSingle) {
  // |1 + 10i| = sqrt(101) = 10.04987562112..., as a float 10.0498752594: m / M is above 1,
  // so the point lands one row higher than a scale kept in double would put it (9).
  std::vector<Complex> spectrum{Complex(1, 10), Complex(0, 0), Complex(0, 0), Complex(0, 0)};
  EXPECT_EQ(points(spectrum, 40, 100), (std::vector<PreviewPoint>{{0, 8}, {20, 99}}));
}

TEST(PreviewPoints, LargerMagnitudeAtHalfChangesNothing) {
  std::vector<float> m{4, 1, 2, 3, 1e30f, 3, 2, 1};
  const std::vector<PreviewPoint> withPeak = points(withMagnitudes(m), 50, 80);
  m[4] = 0.0f;
  EXPECT_EQ(withPeak, points(withMagnitudes(m), 50, 80));
  EXPECT_EQ(withPeak[0].y, 7);  // trunc(8.0000019) - 1: index 0 still carries the scale
}

TEST(PreviewPoints, EqualLargestMagnitudesShareTheScale) {
  const std::vector<PreviewPoint> p = points(withMagnitudes({5, 0, 5, 5, 0, 0, 0, 0}), 40, 100);
  EXPECT_EQ(p, (std::vector<PreviewPoint>{{0, 9}, {10, 99}, {20, 9}, {30, 9}}));
}

TEST(PreviewPoints, NarrowBoxPutsSeveralIndicesInEachColumn) {
  std::vector<float> m(1024, 1.0f);
  const std::vector<PreviewPoint> p = points(withMagnitudes(m), 60, 57);
  ASSERT_EQ(p.size(), 512u);
  EXPECT_EQ(p.front().x, 0);
  EXPECT_EQ(p.back().x, 59);  // trunc(60 * 511 / 512)
  EXPECT_EQ(p[8].x, 0);       // 480 / 512
  EXPECT_EQ(p[9].x, 1);       // 540 / 512
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1].x, p[i].x);
}

TEST(PreviewPoints, AllZeroGivesAFlatLineOnTheBottomRow) {
  EXPECT_EQ(points(withMagnitudes({0, 0, 0, 0, 0, 0, 0, 0}), 40, 30),
            (std::vector<PreviewPoint>{{0, 29}, {10, 29}, {20, 29}, {30, 29}}));
}

struct NotFiniteCase {
  const char* name;
  std::vector<float> magnitudes;
};

class NotFinite : public testing::TestWithParam<NotFiniteCase> {};

TEST_P(NotFinite, GivesNoPoints) { EXPECT_TRUE(points(withMagnitudes(GetParam().magnitudes), 60, 57).empty()); }

INSTANTIATE_TEST_SUITE_P(Cases, NotFinite,
                         testing::Values(NotFiniteCase{"InfiniteLargest", {1, kInf, 2, 3}},
                                         NotFiniteCase{"InfiniteAtIndexZero", {kInf, 1, 2, 3}},
                                         NotFiniteCase{"NaNAtIndexZero", {kNaN, 1, 2, 3}},
                                         // NaN never wins the comparison, so M stays finite; it is refused anyway.
                                         NotFiniteCase{"NaNBesideFiniteLargest", {4, kNaN, 2, 3}}),
                         test::RowName());

TEST(PreviewPoints, NotFiniteValueAtHalfIsIgnoredLikeAnyOther) {
  EXPECT_EQ(points(withMagnitudes({1, 0, kInf, kNaN}), 40, 100), (std::vector<PreviewPoint>{{0, 9}, {20, 99}}));
}

TEST(PreviewPoints, MagnitudeOfAFloatPairOverflowingSingleLeavesNoScale) {
  // The magnitude is finite in double but rounds to an infinite scale.
  const float big = std::numeric_limits<float>::max();
  std::vector<Complex> spectrum{Complex(big, big), Complex(1, 0)};
  EXPECT_TRUE(points(spectrum, 40, 100).empty());
}

}  // namespace
}  // namespace tavelo::ui
