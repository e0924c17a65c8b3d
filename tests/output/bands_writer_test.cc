/*
 * Checks the text written for a band table, then how a dB reference carries through the spectrum
 * file, the peaks table and the plot axis. Three helpers return a fresh estimate, source and band
 * table by value, so a test can change fields on its own copy without touching the others. Most
 * checks look for an exact stretch of the output, which ties down separators, line order and
 * number formatting together. Some results of a logarithm are parsed or computed as numbers
 * instead and compared within a small tolerance.
 */
#include "output/bands_writer.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/plot_model.h"

namespace tavelo {
namespace {

// The fields agree with one another: 1000 Hz over an nfft of 4 puts the bins 250 Hz apart, 20
// samples in segments of 4 overlapping by 2 give (20 - 4) / 2 + 1 = 9 segments, and 375 Hz is the
// Hann window's noise bandwidth of 1.5 bins. Keep them in step when changing one.
SpectralResult estimate() {
  SpectralResult r;
  r.frequencies = {0.0, 250.0, 500.0};
  r.values = {0.0, 0.1, 1e-4};
  r.welch = true;
  r.samplingFrequency = 1000.0;
  r.window = WindowSpec{WindowKind::kHann, 0.0};
  r.detrend = Detrend::kConstant;
  r.scaling = Scaling::kDensity;
  r.segmentLength = 4;
  r.overlap = 2;
  r.segments = 9;
  r.nfft = 4;
  r.samplesUsed = 20;
  r.resolution = 250.0;
  r.noiseBandwidth = 375.0;
  r.parsevalIntegral = 0.25;
  r.parsevalMeanSquare = 0.25;
  return r;
}

// The reference is an amplitude in the unit of the samples, so powers are measured against its
// square, (2e-5)^2 = 4e-10. Tests without weighting or reference clear those fields on their copy.
AnalysisSource source(std::string unit) {
  AnalysisSource s;
  s.inputPath = "mic.wav";
  s.column = 1;
  s.columnName = "ch1";
  s.unit = std::move(unit);
  s.weighting = Weighting::kA;
  s.decibelReference = 2e-5;
  return s;
}

// Two adjoining bands: the upper edge of the first, 891.25, is the lower edge of the second. Their
// powers add up to 4e-10 + 3.6e-9 = 4e-9, ten times the squared reference, hence the total level
// of 10 dB expected below.
BandTable table() {
  BandTable t;
  t.fraction = 3;
  Band low;
  low.index = -1;
  low.lower = 707.5;
  low.mid = 794.25;
  low.nominal = 800;
  low.upper = 891.25;
  low.power = 4e-10;  // 2e-5 Pa RMS: 0 dB re 20 uPa
  Band high = low;
  high.index = 0;
  high.lower = 891.25;
  high.mid = 1000;
  high.nominal = 1000;
  high.upper = 1122;
  high.power = 3.6e-9;  // 6e-5 Pa RMS
  t.bands = {low, high};
  return t;
}

// A final newline adds no empty entry here, so this cannot show whether the text ends with one.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(BandsWriter, DescriptionAndRows) {
  const std::string text = formatBands(source("Pa"), estimate(), table(), AnalysisFormat::kCsv);
  const std::vector<std::string> all = lines(text);
  ASSERT_GE(all.size(), 3u);
  // The estimate's own description first, as the analysis file has it.
  EXPECT_EQ(text.find(describeAnalysis(source("Pa"), estimate())), 0u);
  // Cuts off the description by its length, which leaves the band part at the start of tail
  // whatever the description holds.
  const std::string tail = text.substr(describeAnalysis(source("Pa"), estimate()).size());
  // The expected text stops just before the last level, whose final digits depend on how the
  // logarithm rounds; that number is parsed and compared separately.
  const std::string rows =
      "# bands: third-octave\n"
      "# band count: 2\n"
      "# total power [Pa^2]: 4e-09\n"
      "# total level [dB re (2e-05 Pa)^2]: 10\n"
      "band,lower [Hz],mid-band [Hz],nominal [Hz],upper [Hz],power [Pa^2],level [dB re (2e-05 Pa)^2]\n"
      "-1,707.5,794.25,800,891.25,4e-10,0\n"
      "0,891.25,1000,1000,1122,3.6e-09,";
  // Fatal on a mismatch, because the next check parses what follows this prefix, and std::stod
  // throws if no number stands there.
  ASSERT_EQ(tail.substr(0, rows.size()), rows);
  // 10 log10(3.6e-9 / 4e-10) = 10 log10(9), to the rounding of the logarithms.
  EXPECT_NEAR(std::stod(tail.substr(rows.size())), 9.5424250943932487, 1e-13);
  // std::stod stops at the line end without checking it, so the closing newline needs its own
  // check.
  EXPECT_TRUE(tail.ends_with("\n"));
  EXPECT_NE(text.find("\n# weighting: A\n# dB reference: 2e-05 Pa\n"), std::string::npos);
}

TEST(BandsWriter, BandRangeLines) {
  BandTable t = table();
  t.range = FrequencyRange{20.0, 20000.0};
  // The range has its own mean square, separate from the sum of the bands. The rms line is its
  // square root, sqrt(4e-6) = 0.002, and so is in Pa, while the level compares the squares: 4e-6 /
  // 4e-10 = 1e4, or 40 dB.
  t.rangeMeanSquare = 4e-6;  // 2 mPa RMS: 40 dB re 20 uPa
  const std::string text = formatBands(source("Pa"), estimate(), t, AnalysisFormat::kTsv);
  EXPECT_NE(text.find("# band range [Hz]: 20:20000\n"
                      "# band range rms [Pa]: 0.002\n"
                      "# band range level [dB re (2e-05 Pa)^2]: 40\n"
                      "band\tlower [Hz]\tmid-band [Hz]\tnominal [Hz]\tupper [Hz]\tpower [Pa^2]\tlevel [dB re (2e-05 "
                      "Pa)^2]\n"
                      "-1\t707.5\t794.25\t800\t891.25\t4e-10\t0\n"),
            std::string::npos)
      << text;
}

// Without a dB reference the levels are of the power itself: re (1 unit)^2.
TEST(BandsWriter, WithoutAReferenceTheLevelIsOfThePower) {
  AnalysisSource s = source("");
  // Zero stands for no reference. The first band's level is then 10 log10(4e-10), about -93.98,
  // instead of 0.
  s.decibelReference = 0.0;
  const std::string text = formatBands(s, estimate(), table(), AnalysisFormat::kCsv);
  EXPECT_NE(text.find(",power [unit^2],level [dB re (1 unit)^2]\n-1,707.5,794.25,800,891.25,4e-10,"
                      "-93.97940008672037\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("# dB reference"), std::string::npos);
}

// A unit with the separator in it is quoted in the names row.
TEST(BandsWriter, QuotesAHeadingThatHoldsTheSeparator) {
  // Only the two headings that contain the unit hold a comma; the edge headings in Hz stay
  // unquoted.
  const std::string text = formatBands(source("N, m"), estimate(), table(), AnalysisFormat::kCsv);
  EXPECT_NE(text.find(",\"power [(N, m)^2]\",\"level [dB re (2e-05 N, m)^2]\"\n"), std::string::npos) << text;
}

TEST(BandsWriter, ASinkThatRefusesStopsTheWriting) {
  EXPECT_FALSE(
      writeBands(source("Pa"), estimate(), table(), AnalysisFormat::kCsv, [](std::string_view) { return false; }));
}

// The dB reference in the spectrum file: the heading says it, and every dB is shifted by
// 20 log10(X) exactly as 10 log10(P / X^2) is.
TEST(DecibelReference, SpectrumFileHeadingsAndValues) {
  AnalysisSource s = source("m/s^2");
  s.weighting.reset();
  // The squared reference is 1e-12, so 0.1 becomes 10 log10(1e11) = 110 dB and 1e-4 becomes 80 dB.
  // A value of zero is written as -inf.
  s.decibelReference = 1e-6;
  SpectralResult r = estimate();
  const std::string text = formatAnalysis(s, r, AnalysisFormat::kCsv);
  EXPECT_NE(text.find("# dB reference: 1e-06 m/s^2\n"
                      "frequency [Hz],psd [(m/s^2)^2/Hz],psd_db [dB re (1e-06 m/s^2)^2/Hz]\n"
                      "0,0,-inf\n"
                      "250,0.1,110\n"
                      "500,1e-04,80\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("# weighting"), std::string::npos);
  // With spectrum scaling the values are powers per bin, so the column is renamed from psd to
  // power and its unit loses the /Hz.
  r.scaling = Scaling::kSpectrum;
  EXPECT_NE(formatAnalysis(s, r, AnalysisFormat::kTsv).find("\tpower_db [dB re (1e-06 m/s^2)^2]\n"), std::string::npos);
}

TEST(DecibelReference, NoneGivenKeepsTheHeadingsOfTheValueItself) {
  AnalysisSource s = source("V");
  s.weighting.reset();
  s.decibelReference = 0.0;
  const std::string text = formatAnalysis(s, estimate(), AnalysisFormat::kCsv);
  EXPECT_NE(text.find("mean square of the detrended windowed data\nfrequency [Hz],psd [V^2/Hz],psd_db [dB(V^2/Hz)]\n"
                      "0,0,-inf\n250,0.1,-10\n"),
            std::string::npos)
      << text;
}

TEST(DecibelReference, PeaksTable) {
  // The same peak with and without a reference: 10 log10(4e-6 / 4e-10) = 40, against 10
  // log10(4e-6) = -53.98. Leaving out the last argument means no reference.
  const std::vector<Peak> peaks = {{120.0, 4e-6}};
  EXPECT_EQ(formatPeaks(peaks, Scaling::kSpectrum, "Pa", 2e-5),
            "# frequency [Hz]\tpower [Pa^2]\tpower_db [dB re (2e-05 Pa)^2]\n120\t4e-06\t40\n");
  EXPECT_EQ(formatPeaks(peaks, Scaling::kSpectrum, "Pa"),
            "# frequency [Hz]\tpower [Pa^2]\tpower_db [dB(Pa^2)]\n"
            "120\t4e-06\t-53.979400086720375\n");
}

TEST(DecibelReference, UnitTexts) {
  // The flag tells a power from a magnitude. A power is set against the squared reference, a
  // magnitude against the reference itself.
  EXPECT_EQ(decibelUnit(2e-5, "Pa", true), "dB re (2e-05 Pa)^2");
  EXPECT_EQ(decibelUnit(2e-5, "Pa", false), "dB re 2e-05 Pa");
  EXPECT_EQ(decibelUnit(0.0, "V", true), "dB re (1 V)^2");
  // A reference so small that its square underflows still gives the level.
  EXPECT_DOUBLE_EQ(powerDecibels(1e-300, 1e-200), 1000.0);
  // Compared exactly, so a zero reference must leave the plain 10 log10 unchanged to the last bit.
  EXPECT_EQ(powerDecibels(3.0, 0.0), 10.0 * std::log10(3.0));
}

// The plot's dB axis: the values over the reference, the axis titled with it.
TEST(DecibelReference, PlotAxis) {
  PlotSpectrum spectrum;
  const std::vector<double> frequencies = {0.0, 1.0, 2.0};
  const std::vector<double> values = {4e-10, 4e-8, 4e-6};
  spectrum.frequencies = frequencies;
  spectrum.values = values;
  spectrum.valueName = "Power";
  spectrum.valueUnit = "Pa^2";
  spectrum.power = true;
  PlotSettings settings;
  settings.decibels = true;
  EXPECT_NEAR(shownValue(spectrum, settings, 4e-6), -53.979400086720375, 1e-12);
  spectrum.decibelReference = 2e-5;
  spectrum.decibelUnit = "dB re (2e-05 Pa)^2";
  EXPECT_NEAR(shownValue(spectrum, settings, 4e-6), 40.0, 1e-12);
  EXPECT_NEAR(shownValue(spectrum, settings, 4e-10), 0.0, 1e-12);
  const Plot plot = buildPlot(spectrum, settings);
  EXPECT_EQ(plot.valueUnitShown, "dB re (2e-05 Pa)^2");
  EXPECT_NE(plot.valueAxis.title.find("dB re (2e-05 Pa)^2"), std::string::npos) << plot.valueAxis.title;
  // The axis has to contain the plotted levels, which run from 0 dB for 4e-10 to 40 dB for 4e-6.
  EXPECT_LE(plot.valueAxis.low, 0.0);
  EXPECT_GE(plot.valueAxis.high, 40.0);
  // A magnitude: 20 log10(M / X).
  spectrum.power = false;
  // 2e-3 / 2e-5 = 100, and 20 log10(100) = 40. Read as a power, the same value would give about 67
  // dB.
  EXPECT_NEAR(shownValue(spectrum, settings, 2e-3), 40.0, 1e-12);
}

}  // namespace
}  // namespace tavelo
