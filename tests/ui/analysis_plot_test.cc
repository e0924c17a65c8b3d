// The view's other estimates of the loaded samples: each choice of window, detrend,
// scaling and segment gives exactly what the analysis functions give for those samples
// (with options built here by hand), with the units of a power; the accurate choice the
// accurate transform's magnitudes of the set padded as the legacy one; the legacy choice
// nothing, since the view has it already.

#include "ui/analysis_plot.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spectrum/accurate_transform.h"
#include "spectrum/complex.h"
#include "spectrum/spectral_density.h"

namespace tavelo::ui {
namespace {

// Half of this is 125 Hz, so both tones of the test samples, 31.7 and 90.2 Hz, lie inside the
// one-sided spectrum.
constexpr double kFrequency = 250.0;

// Whether a marked peak lies within `within` of `frequency` (the offset and the slope
// may well be larger where they are not taken away).
bool marksPeakNear(const std::vector<PlotPeak>& peaks, double frequency, double within) {
  // The bound is inclusive, and an empty list of peaks gives false, so an estimate that marks
  // nothing fails the check.
  return std::any_of(peaks.begin(), peaks.end(),
                     [&](const PlotPeak& peak) { return std::abs(peak.frequency - frequency) <= within; });
}

// A tone on a slope with a little of a second tone: the trend and the windows all matter.
std::vector<float> testSamples(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kFrequency;
    // The slope adds 0.01 per sample, so over 1000 samples the level climbs from 3 to almost 13,
    // far more than the tone's amplitude of 1. That makes a wrong detrend choice visible in the
    // values.
    samples[n] = static_cast<float>(3.0 + 0.01 * static_cast<double>(n) + std::sin(2 * std::numbers::pi * 31.7 * t) +
                                    0.05 * std::cos(2 * std::numbers::pi * 90.2 * t));
  }
  return samples;
}

// One row of the table below. A `segment` of 0 selects the periodogram of the whole set; another
// value is the segment length for Welch's method.
struct EstimateCase {
  const char* name;
  WindowSpec window;
  Detrend detrend;
  Scaling scaling;
  std::size_t segment;
  const char* valueName;
  const char* valueUnit;
};

class AnalysisEstimate : public testing::TestWithParam<EstimateCase> {};

// Runs the view's estimate and a direct call with the same choices, then compares them bin by bin.
// The peak tolerance at the end is one bin: 250 / 1000 = 0.25 Hz for a periodogram, 250 / 128,
// about 1.95 Hz, for the shortest segment.
TEST_P(AnalysisEstimate, IsWhatTheAnalysisFunctionsGive) {
  const EstimateCase& c = GetParam();
  const std::vector<float> samples = testSamples(1000);
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::analysis;
  settings.window = c.window;
  settings.detrend = c.detrend;
  settings.scaling = c.scaling;
  settings.segment = c.segment;
  // The last argument is the padded length the other estimates work with. The expected result
  // below is computed from the 1000 samples alone, so equality also shows that the padding stays
  // out of this estimate.
  const PlotSeries series = analysisPlotData(samples, kFrequency, settings, "strain", "um/m", 1024);
  ASSERT_TRUE(series.error.empty()) << series.error;

  SpectralOptions options;
  options.samplingFrequency = kFrequency;
  options.window = c.window;
  options.detrend = c.detrend;
  options.scaling = c.scaling;
  options.segment = c.segment;
  // Every float is exactly representable as a double, so widening here adds no rounding of its
  // own.
  const std::vector<double> widened(samples.begin(), samples.end());
  const SpectralOutcome expected = c.segment == 0 ? periodogram(widened.data(), widened.size(), options)
                                                  : welch(widened.data(), widened.size(), options);
  ASSERT_TRUE(expected.result.has_value()) << expected.error;
  // The comparison is exact, without a tolerance: the view has to pass the same samples and
  // options on and leave the numbers as they come back.
  EXPECT_EQ(series.frequencies, expected.result->frequencies);
  EXPECT_EQ(series.values, expected.result->values);
  EXPECT_EQ(series.valueName, c.valueName);
  EXPECT_EQ(series.valueUnit, c.valueUnit);
  EXPECT_TRUE(series.power);
  // The tone is marked.
  EXPECT_TRUE(marksPeakNear(series.peaks, 31.7, kFrequency / static_cast<double>(c.segment == 0 ? 1000 : c.segment)));
}

// The rows mix both methods, both scalings and all three detrend choices used here. The number
// beside a window is its parameter, 8.6 for Kaiser and 0.25 for Tukey, and 0.0 where the window
// takes none. The row's name becomes part of the test's name, so GoogleTest needs it unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Choices, AnalysisEstimate,
    testing::Values(
        EstimateCase{"PeriodogramHann",
                     {WindowKind::kHann, 0.0},
                     Detrend::kConstant,
                     Scaling::kDensity,
                     0,
                     "PSD",
                     "(um/m)^2/Hz"},
        EstimateCase{"PeriodogramBoxcarNoDetrend",
                     {WindowKind::kBoxcar, 0.0},
                     Detrend::kNone,
                     Scaling::kSpectrum,
                     0,
                     "Power",
                     "(um/m)^2"},
        EstimateCase{
            "WelchHann256", {WindowKind::kHann, 0.0}, Detrend::kConstant, Scaling::kDensity, 256, "PSD", "(um/m)^2/Hz"},
        EstimateCase{"WelchKaiserLinearSpectrum",
                     {WindowKind::kKaiser, 8.6},
                     Detrend::kLinear,
                     Scaling::kSpectrum,
                     200,
                     "Power",
                     "(um/m)^2"},
        EstimateCase{"WelchTukeyQuarter",
                     {WindowKind::kTukey, 0.25},
                     Detrend::kNone,
                     Scaling::kDensity,
                     128,
                     "PSD",
                     "(um/m)^2/Hz"},
        EstimateCase{"PeriodogramFlattopLinear",
                     {WindowKind::kFlattop, 0.0},
                     Detrend::kLinear,
                     Scaling::kSpectrum,
                     0,
                     "Power",
                     "(um/m)^2"}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

TEST(AnalysisPlotData, TheWindowMakesADifference) {
  // Guards the table above against an estimate that ignores the chosen window.
  const std::vector<float> samples = testSamples(1000);
  ViewAnalysis hann;
  hann.estimate = ViewEstimate::analysis;
  hann.segment = 256;
  // Copied after the estimate and segment are set, so the window is the one setting that differs.
  // Two refused estimates would both be empty, compare equal and fail the check too.
  ViewAnalysis blackman = hann;
  blackman.window = {WindowKind::kBlackman, 0.0};
  EXPECT_NE(analysisPlotData(samples, kFrequency, hann, "", "", 1024).values,
            analysisPlotData(samples, kFrequency, blackman, "", "", 1024).values);
}

TEST(AnalysisPlotData, AColumnWithoutUnitIsInUnits) {
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::analysis;
  // An empty unit is replaced by the word unit, which stands without the parentheses that um/m
  // gets in the table above. The settings leave the scaling at its default, which gives a density,
  // hence the /Hz.
  EXPECT_EQ(analysisPlotData(testSamples(64), kFrequency, settings, "", "", 64).valueUnit, "unit^2/Hz");
}

TEST(AnalysisPlotData, AccurateIsTheAccurateTransformsMagnitudesOfThePaddedSet) {
  const std::vector<float> samples = testSamples(1000);
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::accurate;
  const PlotSeries series = analysisPlotData(samples, kFrequency, settings, "strain", "um/m", 1024);
  ASSERT_TRUE(series.error.empty()) << series.error;

  // Only the first 1000 entries are filled below; the remaining 24 are the padding and keep their
  // initial value.
  std::vector<Complex> padded(1024);
  for (std::size_t i = 0; i < samples.size(); ++i) padded[i] = Complex(samples[i], 0.0f);
  std::vector<std::complex<double>> spectrum;
  ASSERT_TRUE(accurateTransformPlain(padded, spectrum));
  // A padded length of 1024 gives 1024 / 2 + 1 = 513 bins, from zero up to and including half the
  // sampling frequency. The sizes are asserted because the loop indexes both vectors.
  ASSERT_EQ(series.values.size(), 513u);
  ASSERT_EQ(series.frequencies.size(), 513u);
  for (std::size_t r = 0; r <= 512; ++r) {
    // Bin 512 comes to 512 * 250 / 1024 = 125 Hz. The check is exact, and dividing by a power of
    // two adds no rounding.
    EXPECT_EQ(series.frequencies[r], static_cast<double>(r) * kFrequency / 1024.0) << r;
    const double re = spectrum[r].real();
    const double im = spectrum[r].imag();
    // Written out as a square root of squares because the equality is exact; std::hypot or
    // std::abs may round the last bit differently.
    EXPECT_EQ(series.values[r], std::sqrt(re * re + im * im)) << r;
  }
  EXPECT_EQ(series.valueName, "strain accurate magnitude");
  EXPECT_EQ(series.valueUnit, "um/m");
  EXPECT_FALSE(series.power);
  EXPECT_TRUE(marksPeakNear(series.peaks, 31.7, kFrequency / 1024.0));
}

TEST(AnalysisPlotData, LegacyIsLeftToTheView) {
  // A default ViewAnalysis selects the legacy estimate. Values and error both empty mean there is
  // nothing to plot, as opposed to a refusal, which sets the error.
  const PlotSeries series = analysisPlotData(testSamples(64), kFrequency, ViewAnalysis{}, "", "V", 64);
  EXPECT_TRUE(series.values.empty());
  EXPECT_TRUE(series.error.empty());
}

TEST(AnalysisPlotData, OptionsTheAnalysisRefusesAreSaidAndPlotNothing) {
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::analysis;
  settings.segment = 16;
  // The sampling frequency is 0 here, while the segment of 16 fits well within the 64 samples.
  const PlotSeries series = analysisPlotData(testSamples(64), 0.0, settings, "", "V", 64);
  EXPECT_FALSE(series.error.empty());
  EXPECT_TRUE(series.values.empty());
  EXPECT_TRUE(series.frequencies.empty());
}

}  // namespace
}  // namespace tavelo::ui
