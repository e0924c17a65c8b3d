#include "spectrum/weighting.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo {
namespace {

// The weightings at the exact base-10 third-octave frequencies 1000 * 10^(k/10), as the
// sound level meter standard tabulates them (0.1 dB steps; its nominal frequency in the
// comment).
struct TableRow {
  int k;
  double a;
  double c;
};

constexpr TableRow kTable[] = {
    {-20, -70.4, -14.3},  // 10 Hz
    {-19, -63.4, -11.2},  // 12.5 Hz
    {-18, -56.7, -8.5},   // 16 Hz
    {-17, -50.5, -6.2},   // 20 Hz
    {-16, -44.7, -4.4},   // 25 Hz
    {-15, -39.4, -3.0},   // 31.5 Hz
    {-14, -34.6, -2.0},   // 40 Hz
    {-13, -30.2, -1.3},   // 50 Hz
    {-12, -26.2, -0.8},   // 63 Hz
    {-11, -22.5, -0.5},   // 80 Hz
    {-10, -19.1, -0.3},   // 100 Hz
    {-9, -16.1, -0.2},    // 125 Hz
    {-8, -13.4, -0.1},    // 160 Hz
    {-7, -10.9, 0.0},     // 200 Hz
    {-6, -8.6, 0.0},      // 250 Hz
    {-5, -6.6, 0.0},      // 315 Hz
    {-4, -4.8, 0.0},      // 400 Hz
    {-3, -3.2, 0.0},      // 500 Hz
    {-2, -1.9, 0.0},      // 630 Hz
    {-1, -0.8, 0.0},      // 800 Hz
    {0, 0.0, 0.0},        // 1 kHz
    {1, 0.6, 0.0},        // 1.25 kHz
    {2, 1.0, -0.1},       // 1.6 kHz
    {3, 1.2, -0.2},       // 2 kHz
    {4, 1.3, -0.3},       // 2.5 kHz
    {5, 1.2, -0.5},       // 3.15 kHz
    {6, 1.0, -0.8},       // 4 kHz
    {7, 0.5, -1.3},       // 5 kHz
    {8, -0.1, -2.0},      // 6.3 kHz
    {9, -1.1, -3.0},      // 8 kHz
    {10, -2.5, -4.4},     // 10 kHz
    {11, -4.3, -6.2},     // 12.5 kHz
    {12, -6.6, -8.5},     // 16 kHz
    {13, -9.3, -11.2},    // 20 kHz
};

TEST(Weighting, AgreesWithTheStandardsTable) {
  for (const TableRow& row : kTable) {
    const double f = 1000.0 * std::pow(10.0, row.k / 10.0);
    // The table rounds to 0.1 dB, so the exact value lies within half a step (and a hair).
    EXPECT_NEAR(weightingDecibels(Weighting::kA, f), row.a, 0.051) << f << " Hz";
    EXPECT_NEAR(weightingDecibels(Weighting::kC, f), row.c, 0.051) << f << " Hz";
  }
}

TEST(Weighting, IsExactlyZeroDecibelsAtOneKilohertz) {
  EXPECT_EQ(weightingPowerFactor(Weighting::kA, 1000.0), 1.0);
  EXPECT_EQ(weightingPowerFactor(Weighting::kC, 1000.0), 1.0);
  EXPECT_EQ(weightingDecibels(Weighting::kA, 1000.0), 0.0);
}

TEST(Weighting, ZIsNone) {
  for (const double f : {0.0, 1.0, 20.0, 1000.0, 20000.0, 1e9}) EXPECT_EQ(weightingPowerFactor(Weighting::kZ, f), 1.0);
}

TEST(Weighting, DirectCurrentIsRemoved) {
  EXPECT_EQ(weightingPowerFactor(Weighting::kA, 0.0), 0.0);
  EXPECT_EQ(weightingPowerFactor(Weighting::kC, 0.0), 0.0);
  EXPECT_EQ(weightingDecibels(Weighting::kA, 0.0), -std::numeric_limits<double>::infinity());
}

TEST(Weighting, ApplyMultipliesEachValueByItsFactor) {
  const std::vector<double> frequencies = {0.0, 100.0, 1000.0, 10000.0};
  std::vector<double> values = {2.0, 2.0, 2.0, 2.0};
  applyWeighting(Weighting::kA, frequencies, values);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_DOUBLE_EQ(values[i], 2.0 * weightingPowerFactor(Weighting::kA, frequencies[i]));
  }
  EXPECT_EQ(values[2], 2.0);
  std::vector<double> untouched = {3.0, 4.0, 5.0, 6.0};
  applyWeighting(Weighting::kZ, frequencies, untouched);
  EXPECT_EQ(untouched, (std::vector<double>{3.0, 4.0, 5.0, 6.0}));
}

TEST(Weighting, ParsesItsNames) {
  EXPECT_EQ(parseWeighting("A"), Weighting::kA);
  EXPECT_EQ(parseWeighting("a"), Weighting::kA);
  EXPECT_EQ(parseWeighting("C"), Weighting::kC);
  EXPECT_EQ(parseWeighting("z"), Weighting::kZ);
  for (const char* bad : {"", "B", "AA", "A ", "dBA", "none"}) EXPECT_EQ(parseWeighting(bad), std::nullopt) << bad;
  EXPECT_STREQ(weightingName(Weighting::kC), "C");
}

}  // namespace
}  // namespace tavelo
