// What the spectrum view's "Save data" writes of the curve shown: the analysis estimate
// as the analysis file the command line writes with the same choices, the accurate
// transform as the command line's accurate spectrum file, the legacy spectrum as Output
// Data writes it; and the view's starting choices, which are the command line's.

#include "ui/shown_data_file.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo::ui {
namespace {

using test::readFile;
using test::TempDir;

// A two-column file whose values a float holds exactly (sixty-fourths), so the loaded
// single-precision samples and the command line's doubles are the same numbers.
std::string exactColumns(int lines) {
  std::string text = "T: Shaker run 4\nC: time, accel\nU: s, m/s^2\n";
  char line[64];
  for (int i = 0; i < lines; ++i) {
    const double tone = 900.0 * std::sin(2.0 * std::numbers::pi * 12.5 * i / 100.0) + 37.0 * ((i * 7919) % 13 - 6);
    std::snprintf(line, sizeof line, "%d\t%.6f\n", i, std::round(tone) / 64.0);
    text += line;
  }
  return text;
}

// The view's data of column 2 at 100 Hz, as the dialog hands it over.
struct Loaded {
  Session session;
  SpectrumViewData data;
};

std::unique_ptr<Loaded> load(const std::string& path) {
  auto loaded = std::make_unique<Loaded>();
  Session& session = loaded->session;
  session.fields().inputPath = path;
  EXPECT_TRUE(session.readHeader(path).ok());
  EXPECT_TRUE(session.inputData(path, 2, 100.0f).ok());
  std::vector<float> points = dataPoints(session.sampleSet());
  EXPECT_TRUE(session.compute().ok());
  loaded->data = spectrumViewData(session);
  loaded->data.samples = std::move(points);
  return loaded;
}

std::string batchFile(const TempDir& dir, const std::string& input, std::vector<std::string> options,
                      const std::string& name) {
  std::vector<std::string> arguments{input, "-c", "2", "-f", "100"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(dir.file(name));
  const test::ProgramResult run = test::runProgram(test::taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return readFile(dir.file(name)).bytes;
}

TEST(ViewDefaults, AreTheCommandLines) {
  EXPECT_EQ(ViewAnalysis{}.window, periodogramDefaults().window);
  EXPECT_EQ(ViewAnalysis{}.detrend, periodogramDefaults().detrend);
  EXPECT_EQ(ViewAnalysis{}.scaling, periodogramDefaults().scaling);
  EXPECT_EQ(defaultWindow(0).kind, WindowKind::kBoxcar);
  EXPECT_EQ(defaultWindow(256).kind, WindowKind::kHann);
  EXPECT_EQ(defaultWindow(256), welchDefaults(256).window);
}

TEST(ViewDefaults, LongRecordsStartOnTheAccurateTransform) {
  const struct {
    std::size_t padded;
    ViewEstimate first;
  } cases[] = {{0, ViewEstimate::legacy},
               {1024, ViewEstimate::legacy},
               {std::size_t{1} << 16, ViewEstimate::legacy},
               {std::size_t{1} << 17, ViewEstimate::accurate},
               {std::size_t{1} << 24, ViewEstimate::accurate}};
  for (const auto& c : cases) EXPECT_EQ(defaultEstimate(c.padded), c.first) << c.padded;
}

TEST(PeaksOnCurve, TakeTheHeightOfTheDrawnLineAtTheirFrequency) {
  const std::vector<double> frequencies{0.0, 1.0, 2.0, 3.0};
  const std::vector<double> values{0.0, 4.0, 2.0, 1.0};
  const std::vector<PlotPeak> found{{1.0, 9.0}, {1.25, 9.0}, {3.0, 0.5}, {5.0, 7.0}};
  const std::vector<PlotPeak> on = peaksOnCurve(found, frequencies, values);
  ASSERT_EQ(on.size(), 4u);
  EXPECT_EQ(on[0].value, 4.0);  // on a bin
  EXPECT_EQ(on[1].value, 3.5);  // a quarter of the way from 4 to 2
  EXPECT_EQ(on[2].value, 1.0);  // the last bin
  EXPECT_EQ(on[3].value, 1.0);  // beyond the curve: its end
  EXPECT_EQ(on[1].frequency, 1.25);
  EXPECT_TRUE(peaksOnCurve(found, {}, {}).size() == 4u);
}

TEST(MarkedPeaks, AreThoseWithinSixtyDecibelsOfTheLargest) {
  const std::vector<PlotPeak> peaks{{10.0, 2.0}, {20.0, 2e-3}, {30.0, 1.9e-3}, {40.0, 2e-6}, {50.0, 1.9e-6}};
  const std::vector<PlotPeak> magnitudes = markedPeaks(peaks, false);
  ASSERT_EQ(magnitudes.size(), 2u);  // 60 dB of a magnitude is a thousandth
  EXPECT_EQ(magnitudes[1].frequency, 20.0);
  const std::vector<PlotPeak> powers = markedPeaks(peaks, true);
  ASSERT_EQ(powers.size(), 4u);  // of a power, a millionth
  EXPECT_EQ(powers[3].frequency, 40.0);
  EXPECT_TRUE(markedPeaks({}, true).empty());
}

TEST(ShownDataFile, TheAnalysisEstimateIsTheCommandLinesAnalysisFile) {
  const TempDir dir;
  const std::string input = dir.write("shaker.dat", exactColumns(1000));
  const auto loaded = load(input);
  const SpectrumViewData& data = loaded->data;
  // The view's first choices, and Welch's 256 with the window a segment brings.
  ViewAnalysis periodogram;
  periodogram.estimate = ViewEstimate::analysis;
  ViewAnalysis welch = periodogram;
  welch.segment = 256;
  welch.window = defaultWindow(256);
  ViewAnalysis chosen = welch;
  chosen.window = {WindowKind::kKaiser, 5.5};
  chosen.detrend = Detrend::kLinear;
  chosen.scaling = Scaling::kSpectrum;
  const struct {
    const char* name;
    ViewAnalysis settings;
    std::vector<std::string> options;
  } cases[] = {
      {"periodogram.csv", periodogram, {"--format=csv"}},
      {"welch.tsv", welch, {"--format=tsv", "--segment=256"}},
      {"chosen.csv",
       chosen,
       {"--format=csv", "--segment=256", "--window=kaiser:5.5", "--detrend=linear", "--scaling=spectrum"}},
  };
  for (const auto& c : cases) {
    const PlotSeries series = analysisPlotData(data.samples, 100.0, c.settings, data.label, data.unit, 1024);
    ASSERT_EQ(series.error, "") << c.name;
    const std::string saved = dir.file(std::string("view-") + c.name);
    ASSERT_EQ(saveShownData(data, ViewEstimate::analysis, series, saved, SpectrumDataFormat::legacy), "") << c.name;
    const std::string batch = batchFile(dir, input, c.options, c.name);
    ASSERT_FALSE(batch.empty()) << c.name;
    EXPECT_EQ(readFile(saved).bytes, batch) << c.name;
  }
}

TEST(ShownDataFile, TheAccurateTransformIsTheCommandLinesAccurateFile) {
  const TempDir dir;
  const std::string input = dir.write("shaker.dat", exactColumns(1000));
  const auto loaded = load(input);
  const SpectrumViewData& data = loaded->data;
  ViewAnalysis accurate;
  accurate.estimate = ViewEstimate::accurate;
  const PlotSeries series = analysisPlotData(data.samples, 100.0, accurate, data.label, data.unit, 1024);
  ASSERT_NE(series.transform, nullptr);
  const std::string saved = dir.file("view-accurate.txt");
  ASSERT_EQ(saveShownData(data, ViewEstimate::accurate, series, saved, SpectrumDataFormat::legacy), "");
  const std::string batch = batchFile(dir, input, {"--accurate"}, "accurate.txt");
  ASSERT_FALSE(batch.empty());
  EXPECT_EQ(readFile(saved).bytes, batch);
  // Not the legacy file: the two transforms differ in their last digits.
  ASSERT_EQ(saveShownData(data, ViewEstimate::legacy, series, dir.file("legacy.txt"), SpectrumDataFormat::legacy), "");
  EXPECT_NE(readFile(dir.file("legacy.txt")).bytes, batch);
}

TEST(ShownDataFile, NothingMadeYetOrRefusedSaysSoAndWritesNothing) {
  const TempDir dir;
  SpectrumViewData data;
  PlotSeries none;
  EXPECT_NE(saveShownData(data, ViewEstimate::analysis, none, dir.file("a.csv"), SpectrumDataFormat::legacy), "");
  EXPECT_NE(saveShownData(data, ViewEstimate::accurate, none, dir.file("b.txt"), SpectrumDataFormat::legacy), "");
  none.error = "nperseg must not be greater than the record";
  EXPECT_EQ(saveShownData(data, ViewEstimate::analysis, none, dir.file("a.csv"), SpectrumDataFormat::legacy),
            none.error);
  EXPECT_FALSE(readFile(dir.file("a.csv")).exists);
  EXPECT_FALSE(readFile(dir.file("b.txt")).exists);
}

}  // namespace
}  // namespace tavelo::ui
