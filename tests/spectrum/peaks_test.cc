#include "spectrum/peaks.h"

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

std::vector<double> tone(std::size_t n, double amplitude, double cyclesPerSample, double phase) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = amplitude * std::cos(2.0 * std::numbers::pi * cyclesPerSample * double(i) + phase);
  }
  return x;
}

struct PeakCase {
  const char* name;
  const char* window;
  std::size_t length;
  std::size_t nfft;           // 0: the length
  std::size_t segment;        // 0: the periodogram
  double frequencyTolerance;  // in bins
};

class PeakBetweenBins : public testing::TestWithParam<PeakCase> {};

// A tone at many offsets from a bin, each with its own phase: the frequency within the
// tolerance of a bin, the height within 1% of the tone's power A^2 / 2.
TEST_P(PeakBetweenBins, FrequencyAndPowerOfTheTone) {
  const PeakCase& c = GetParam();
  SpectralOptions o = c.segment ? welchDefaults(c.segment) : periodogramDefaults();
  o.window = *parseWindow(c.window).spec;
  o.scaling = Scaling::kSpectrum;
  o.nfft = c.nfft;
  o.samplingFrequency = 1000.0;
  const double amplitude = 1.7;
  const std::size_t transform = c.nfft ? c.nfft : (c.segment ? c.segment : c.length);
  const std::size_t onBin = transform / 7;
  for (int step = -10; step <= 10; ++step) {
    const double offset = 0.049 * step;
    const double bins = double(onBin) + offset;
    const std::vector<double> x = tone(c.length, amplitude, bins / double(transform), 0.3 * step);
    const SpectralOutcome outcome = c.segment ? welch(x.data(), x.size(), o) : periodogram(x.data(), x.size(), o);
    ASSERT_TRUE(outcome.result) << outcome.error;
    const SpectralResult& r = *outcome.result;
    const std::vector<Peak> peaks = findPeaks(r, 1);
    ASSERT_EQ(peaks.size(), 1u);
    const double expected = bins * r.resolution;
    EXPECT_NEAR(peaks[0].frequency, expected, c.frequencyTolerance * r.resolution) << "offset " << offset;
    EXPECT_NEAR(peaks[0].value, amplitude * amplitude / 2.0, 0.01 * amplitude * amplitude / 2.0) << "offset " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PeakBetweenBins,
    testing::Values(
        PeakCase{"Hann", "hann", 4096, 0, 0, 0.02}, PeakCase{"Flattop", "flattop", 4096, 0, 0, 0.05},
        PeakCase{"HannOddLength", "hann", 3001, 0, 0, 0.02}, PeakCase{"FlattopOddLength", "flattop", 3001, 0, 0, 0.05},
        PeakCase{"HannPadded", "hann", 1000, 4096, 0, 0.02}, PeakCase{"FlattopPadded", "flattop", 1000, 4096, 0, 0.05},
        PeakCase{"HannWelch", "hann", 20000, 0, 1024, 0.02}, PeakCase{"FlattopWelch", "flattop", 20000, 0, 2048, 0.05},
        PeakCase{"HannLong", "hann", 1 << 18, 0, 0, 0.02}, PeakCase{"Boxcar", "boxcar", 4096, 0, 0, 0.02},
        PeakCase{"Blackman", "blackman", 4096, 0, 0, 0.02}, PeakCase{"Kaiser", "kaiser:8.6", 4096, 0, 0, 0.02},
        PeakCase{"KaiserLong", "kaiser:8.6", 100000, 0, 0, 0.02}, PeakCase{"Tukey", "tukey:0.5", 4096, 0, 0, 0.02}),
    test::RowName());

TEST(Peaks, LargestFirstAmongSeveralTones) {
  const std::size_t n = 8192;
  std::vector<double> x(n);
  std::mt19937_64 generator(8);
  std::normal_distribution<double> noise(0.0, 1e-3);
  const double freqs[] = {0.0512, 0.1733, 0.3101};
  const double amps[] = {0.5, 2.0, 1.0};
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = noise(generator);
    for (int t = 0; t < 3; ++t) x[i] += amps[t] * std::sin(2.0 * std::numbers::pi * freqs[t] * double(i));
  }
  SpectralOptions o = periodogramDefaults();
  o.window = WindowSpec{WindowKind::kHann, 0.0};
  o.scaling = Scaling::kSpectrum;
  const SpectralOutcome outcome = periodogram(x.data(), x.size(), o);
  ASSERT_TRUE(outcome.result);
  const std::vector<Peak> peaks = findPeaks(*outcome.result, 3);
  ASSERT_EQ(peaks.size(), 3u);
  const int order[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    const int t = order[i];
    EXPECT_NEAR(peaks[std::size_t(i)].frequency, freqs[t], 0.02 / double(n)) << i;
    EXPECT_NEAR(peaks[std::size_t(i)].value, amps[t] * amps[t] / 2.0, 0.01 * amps[t] * amps[t] / 2.0) << i;
  }
}

TEST(Peaks, FewerMaximaThanAskedAndEdges) {
  SpectralResult r;
  r.values = {5.0, 1.0, 0.5, 2.0};
  r.frequencies = {0.0, 1.0, 2.0, 3.0};
  r.segmentLength = 6;
  r.nfft = 6;
  r.resolution = 1.0;
  const std::vector<Peak> peaks = findPeaks(r, 10);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0].bin, 0u);
  EXPECT_EQ(peaks[0].value, 5.0);
  EXPECT_EQ(peaks[1].bin, 3u);
  EXPECT_EQ(peaks[1].frequency, 3.0);
  EXPECT_TRUE(findPeaks(r, 0).empty());
}

TEST(Peaks, KernelIsOneAtZeroAndFallsToTheNeighbourBins) {
  SpectralResult r;
  r.segmentLength = 4096;
  r.nfft = 4096;
  r.window = WindowSpec{WindowKind::kHann, 0.0};
  EXPECT_DOUBLE_EQ(windowKernel(r, 0.0), 1.0);
  // Hann's response one bin away is half the amplitude: a quarter of the power.
  EXPECT_NEAR(windowKernel(r, 1.0), 0.25, 1e-9);
  EXPECT_NEAR(windowKernel(r, 2.0), 0.0, 1e-12);
  r.window = WindowSpec{WindowKind::kBoxcar, 0.0};
  EXPECT_NEAR(windowKernel(r, 0.5), std::pow(2.0 / std::numbers::pi, 2.0), 1e-6);
}

}  // namespace
}  // namespace tavelo
