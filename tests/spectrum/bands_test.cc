#include "spectrum/bands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/spectral_density.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// The exact mid-band frequencies as the filter standard tabulates them (five significant
// digits) and their nominal labels, 20 Hz to 20 kHz.
struct MidBand {
  int index;
  double exact;
  double nominal;
};

constexpr MidBand kThirdOctaves[] = {
    {-17, 19.953, 20},  {-16, 25.119, 25}, {-15, 31.623, 31.5}, {-14, 39.811, 40},  {-13, 50.119, 50},
    {-12, 63.096, 63},  {-11, 79.433, 80}, {-10, 100.00, 100},  {-9, 125.89, 125},  {-8, 158.49, 160},
    {-7, 199.53, 200},  {-6, 251.19, 250}, {-5, 316.23, 315},   {-4, 398.11, 400},  {-3, 501.19, 500},
    {-2, 630.96, 630},  {-1, 794.33, 800}, {0, 1000.0, 1000},   {1, 1258.9, 1250},  {2, 1584.9, 1600},
    {3, 1995.3, 2000},  {4, 2511.9, 2500}, {5, 3162.3, 3150},   {6, 3981.1, 4000},  {7, 5011.9, 5000},
    {8, 6309.6, 6300},  {9, 7943.3, 8000}, {10, 10000, 10000},  {11, 12589, 12500}, {12, 15849, 16000},
    {13, 19953, 20000},
};

constexpr MidBand kOctaves[] = {
    {-6, 15.849, 16},  {-5, 31.623, 31.5}, {-4, 63.096, 63},  {-3, 125.89, 125}, {-2, 251.19, 250}, {-1, 501.19, 500},
    {0, 1000.0, 1000}, {1, 1995.3, 2000},  {2, 3981.1, 4000}, {3, 7943.3, 8000}, {4, 15849, 16000},
};

TEST(Bands, ThirdOctaveMidBandsAndLabels) {
  for (const MidBand& row : kThirdOctaves) {
    EXPECT_NEAR(bandMidFrequency(3, row.index), row.exact, row.exact * 5e-5) << row.index;
    EXPECT_EQ(nominalMidFrequency(3, row.index), row.nominal) << row.index;
  }
}

TEST(Bands, OctaveMidBandsAndLabels) {
  for (const MidBand& row : kOctaves) {
    EXPECT_NEAR(bandMidFrequency(1, row.index), row.exact, row.exact * 5e-5) << row.index;
    EXPECT_EQ(nominalMidFrequency(1, row.index), row.nominal) << row.index;
  }
}

// The labels go on decade after decade, below 20 Hz and above 20 kHz.
TEST(Bands, LabelsOfFarDecades) {
  EXPECT_EQ(nominalMidFrequency(3, -19), 12.5);
  EXPECT_EQ(nominalMidFrequency(3, -18), 16);
  EXPECT_EQ(nominalMidFrequency(3, -25), 3.15);
  EXPECT_EQ(nominalMidFrequency(3, -30), 1);
  EXPECT_EQ(nominalMidFrequency(3, -31), 0.8);
  EXPECT_EQ(nominalMidFrequency(3, 14), 25000);
  EXPECT_EQ(nominalMidFrequency(3, 21), 125000);
  EXPECT_EQ(nominalMidFrequency(1, -7), 8);
  EXPECT_EQ(nominalMidFrequency(1, 5), 31500);
}

TEST(Bands, OtherFractionsRoundTheExactValue) {
  // 1/6: 1000 * 10^(3/120) = 1059.25...; 1/12: 1000 * 10^(3/240) = 1029.27...
  EXPECT_EQ(nominalMidFrequency(6, 0), 1060);
  EXPECT_EQ(nominalMidFrequency(6, -1), 944);
  EXPECT_EQ(nominalMidFrequency(12, 0), 1029);
  EXPECT_EQ(nominalMidFrequency(24, 0), 1014);
  // 1000 * 10^(-1197/480) = 3.2078... Hz
  EXPECT_EQ(nominalMidFrequency(24, -200), 3.208);
}

// Odd fractions have a band at 1 kHz; for even ones 1 kHz is the edge of bands -1 and 0.
TEST(Bands, EvenFractionsHaveOneKilohertzAsAnEdge) {
  for (const int n : {6, 12, 24}) {
    EXPECT_NEAR(bandAt(n, 0).lower, 1000.0, 1e-9) << n;
    EXPECT_NEAR(bandAt(n, -1).upper, 1000.0, 1e-9) << n;
  }
  for (const int n : {1, 3}) EXPECT_EQ(bandAt(n, 0).mid, 1000.0) << n;
}

TEST(Bands, EdgesMeetAndStepByTheBandRatio) {
  for (const int n : {1, 3, 6, 12, 24}) {
    const double ratio = std::pow(10.0, 3.0 / (10.0 * n));
    for (int k = -40; k < 40; ++k) {
      const Band band = bandAt(n, k);
      const Band next = bandAt(n, k + 1);
      EXPECT_NEAR(next.lower, band.upper, band.upper * 1e-14) << n << " " << k;
      EXPECT_NEAR(band.upper / band.lower, ratio, 1e-13) << n << " " << k;
      EXPECT_NEAR(band.mid * band.mid, band.lower * band.upper, band.mid * band.mid * 1e-14) << n << " " << k;
    }
  }
}

TEST(Bands, ParsesTheBandSets) {
  EXPECT_EQ(parseBandFraction("octave"), 1);
  EXPECT_EQ(parseBandFraction("third-octave"), 3);
  for (const int n : {1, 3, 6, 12, 24}) EXPECT_EQ(parseBandFraction("1/" + std::to_string(n)), n);
  for (const char* bad : {"", "1/", "1/2", "1/0", "1/48", "1/-3", "1/+3", "1/3 ", "2/3", "third", "Octave", "1/3x"}) {
    EXPECT_EQ(parseBandFraction(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(bandFractionName(1), "octave");
  EXPECT_EQ(bandFractionName(3), "third-octave");
  EXPECT_EQ(bandFractionName(12), "1/12-octave");
}

// From the lowest band whose lower edge is above the resolution to the highest whose
// upper edge is below half the sampling frequency.
TEST(Bands, RangeBetweenResolutionAndNyquist) {
  const std::vector<Band> bands = bandsBetween(3, 48000.0 / 8192.0, 24000.0);
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(bands.front().index, -21);  // lower edge 7.08 Hz; band -22 starts at 5.62 Hz
  EXPECT_EQ(bands.back().index, 13);    // upper edge 22.4 kHz; band 14 ends at 28.2 kHz
  for (std::size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].index, bands[i - 1].index + 1);

  // A lower edge equal to the resolution is not above it; an upper edge at Nyquist not below.
  const Band third = bandAt(3, -10);
  EXPECT_EQ(bandsBetween(3, third.lower, 1e6).front().index, -9);
  EXPECT_EQ(bandsBetween(3, 1.0, third.upper).back().index, -11);
  const std::vector<Band> one = bandsBetween(3, std::nextafter(third.lower, 0.0), std::nextafter(third.upper, 1e9));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.front().index, -10);
}

TEST(Bands, NoBandFitsACoarseResolution) {
  EXPECT_TRUE(bandsBetween(1, 1000.0, 1500.0).empty());  // octave 1 kHz spans 707..1414 Hz
  EXPECT_TRUE(bandsBetween(3, 0.0, 1000.0).empty());
  EXPECT_TRUE(bandsBetween(3, 10.0, 5.0).empty());
  EXPECT_EQ(bandsBetween(1, 700.0, 1500.0).size(), 1u);
}

TEST(Bands, IntegralSplitsTheBinsAtTheEdges) {
  const std::vector<double> density = {8.0, 1.0, 2.0, 3.0};  // bins at 0, 1, 2 and 3 Hz
  // Bin 1 covers 0.5..1.5 Hz, bin 2 1.5..2.5 Hz: 0.75 of each.
  EXPECT_DOUBLE_EQ(integrateDensity(density, 1.0, 0.75, 2.25), 0.75 * 1.0 + 0.75 * 2.0);
  EXPECT_DOUBLE_EQ(integrateDensity(density, 1.0, 1.5, 2.5), 2.0);
  EXPECT_NEAR(integrateDensity(density, 1.0, 1.2, 1.3), 0.1 * 1.0, 1e-15);
  // The DC bin from 0 Hz only (its other half lies below); nothing beyond the last bin.
  EXPECT_DOUBLE_EQ(integrateDensity(density, 1.0, 0.0, 0.25), 0.25 * 8.0);
  EXPECT_DOUBLE_EQ(integrateDensity(density, 1.0, 3.0, 10.0), 0.5 * 3.0);
  EXPECT_DOUBLE_EQ(integrateDensity(density, 0.5, 0.5, 1.0), 0.25 * 1.0 + 0.25 * 2.0);
  EXPECT_EQ(integrateDensity(density, 1.0, 2.0, 2.0), 0.0);
  EXPECT_EQ(integrateDensity(density, 1.0, 5.0, 6.0), 0.0);
}

// Adjacent bands share their edges: their powers add up to the integral of the span.
TEST(Bands, BandPowersAddUpToTheWholeSpan) {
  std::vector<double> density(5000);
  for (std::size_t k = 0; k < density.size(); ++k) density[k] = 1.0 + std::sin(0.01 * double(k));
  const std::vector<Band> bands = bandPowers(12, density, 4.0, 40000.0);
  ASSERT_GT(bands.size(), 100u);
  double sum = 0.0;
  for (const Band& band : bands) sum += band.power;
  const double whole = integrateDensity(density, 4.0, bands.front().lower, bands.back().upper);
  EXPECT_NEAR(sum, whole, whole * 1e-12);
}

// A tone of amplitude A at a mid-band frequency: its band reads the tone's mean square
// A^2 / 2 within 0.01 dB through the flat-top window, two bands away at least 40 dB less.
struct ToneCase {
  const char* name;
  int fraction;
  int index;
  double fs;
  double amplitude;
};

class ToneInItsBand : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneInItsBand, ReadsItsMeanSquare) {
  const ToneCase& c = GetParam();
  const double f = bandMidFrequency(c.fraction, c.index);
  const std::size_t n = std::size_t{1} << 18;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = c.amplitude * std::sin(2.0 * std::numbers::pi * f * double(i) / c.fs);
  SpectralOptions options = welchDefaults(65536);
  options.samplingFrequency = c.fs;
  options.window = {WindowKind::kFlattop, 0.0};
  const SpectralOutcome outcome = welch(x.data(), x.size(), options);
  ASSERT_TRUE(outcome.result) << outcome.error;
  const SpectralResult& r = *outcome.result;
  const std::vector<Band> bands = bandPowers(c.fraction, r.values, r.resolution, c.fs);
  const auto level = [&](int index) {
    for (const Band& band : bands) {
      if (band.index == index) return 10.0 * std::log10(band.power);
    }
    ADD_FAILURE() << "no band " << index;
    return 0.0;
  };
  const double expected = 20.0 * std::log10(c.amplitude / std::sqrt(2.0));
  EXPECT_NEAR(level(c.index), expected, 0.01);
  EXPECT_LT(level(c.index - 2), expected - 40.0);
  EXPECT_LT(level(c.index + 2), expected - 40.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToneInItsBand,
                         testing::Values(ToneCase{"ThirdOctaveOneKilohertz", 3, 0, 48000.0, 1.0},
                                         ToneCase{"ThirdOctave251Hz", 3, -6, 48000.0, 0.02},
                                         ToneCase{"Octave125Hz", 1, -3, 44100.0, 3.0},
                                         ToneCase{"SixthOctave", 6, 4, 48000.0, 1.5},
                                         ToneCase{"TwelfthOctave", 12, -10, 20000.0, 1.0},
                                         ToneCase{"TwentyFourthOctave", 24, 0, 48000.0, 10.0}),
                         test::RowName());

// White noise of variance s^2 has the density 2 s^2 / fs: each third-octave band holds
// 10^(1/10) times the power of the one below, 1 dB more.
TEST(Bands, WhiteNoiseRisesOneDecibelPerThirdOctave) {
  const double fs = 48000.0;
  std::mt19937_64 generator(7);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> x(std::size_t{1} << 20);
  for (double& v : x) v = normal(generator);
  SpectralOptions options = welchDefaults(4096);
  options.samplingFrequency = fs;
  const SpectralOutcome outcome = welch(x.data(), x.size(), options);
  ASSERT_TRUE(outcome.result) << outcome.error;
  const std::vector<Band> bands = bandPowers(3, outcome.result->values, outcome.result->resolution, fs);
  int compared = 0;
  for (std::size_t i = 1; i < bands.size(); ++i) {
    if (bands[i - 1].mid < 190.0) continue;  // bands of a few bins vary more
    const double step = 10.0 * std::log10(bands[i].power / bands[i - 1].power);
    EXPECT_NEAR(step, 1.0, 0.5) << bands[i].mid << " Hz";
    ++compared;
  }
  EXPECT_GE(compared, 19);
  // And the level itself: the density times the bandwidth.
  const auto at = std::find_if(bands.begin(), bands.end(), [](const Band& band) { return band.index == 0; });
  ASSERT_NE(at, bands.end());
  const Band& kilohertz = *at;
  EXPECT_NEAR(10.0 * std::log10(kilohertz.power / (2.0 / fs * (kilohertz.upper - kilohertz.lower))), 0.0, 0.5);
}

}  // namespace
}  // namespace tavelo
