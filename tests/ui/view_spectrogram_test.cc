// The spectrogram tab's picture: the bar's settings become the estimate's options (its
// own defaults to start with), the cells hold what the whole-record spectrogram gives
// segment by segment, the colour bar names the unit, a tone that starts halfway shows
// where and when it is, the readout under a pixel names its time, frequency and level,
// and a record too short for a segment says so in the picture.

#include "ui/view_spectrogram.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo::ui {
namespace {

constexpr double kFrequency = 1000.0;

// Quiet noise throughout, and a tone of 125 Hz from the middle on.
std::vector<float> toneFromHalfway(std::size_t count) {
  std::vector<float> samples(count);
  unsigned state = 12345;
  for (std::size_t n = 0; n < count; ++n) {
    state = state * 1103515245u + 12345u;
    const double noise = 1e-3 * (static_cast<double>(state >> 16 & 0x7fff) / 32768.0 - 0.5);
    const double t = static_cast<double>(n) / kFrequency;
    samples[n] = static_cast<float>(noise + (n >= count / 2 ? std::sin(2 * std::numbers::pi * 125.0 * t) : 0.0));
  }
  return samples;
}

HeatMapSettings pictureOf(int width, int height) {
  HeatMapSettings picture;
  picture.width = width;
  picture.height = height;
  return picture;
}

TEST(ViewSpectrogram, StartsFromTheSpectrogramsOwnDefaults) {
  const ViewAnalysis defaults = spectrogramDefaults();
  EXPECT_EQ(defaults.window, (WindowSpec{WindowKind::kTukey, 0.25}));
  EXPECT_EQ(defaults.segment, 256u);
  EXPECT_EQ(defaults.detrend, Detrend::kConstant);
  EXPECT_EQ(defaults.scaling, Scaling::kDensity);

  ViewAnalysis chosen = defaults;
  chosen.window = {WindowKind::kHann, 0.0};
  chosen.segment = 64;
  chosen.scaling = Scaling::kSpectrum;
  chosen.detrend = Detrend::kLinear;
  const SpectrogramOptions options = viewSpectrogramOptions(chosen, 250.0);
  EXPECT_EQ(options.samplingFrequency, 250.0);
  EXPECT_EQ(options.window, chosen.window);
  EXPECT_EQ(options.segment, 64u);
  EXPECT_EQ(options.scaling, Scaling::kSpectrum);
  EXPECT_EQ(options.detrend, Detrend::kLinear);
  EXPECT_FALSE(options.overlap.has_value());  // the segment's eighth
  chosen.segment = 0;                         // the spectrum tab's "none"
  EXPECT_EQ(viewSpectrogramOptions(chosen, 250.0).segment, 256u);
}

TEST(ViewSpectrogram, TheCellsAreTheWholeRecordsSpectrogramGathered) {
  const std::vector<float> samples = toneFromHalfway(20000);
  ViewAnalysis settings = spectrogramDefaults();
  settings.segment = 128;
  const HeatMapSettings picture = pictureOf(700, 420);
  const ViewSpectrogram shown = viewSpectrogram(samples, kFrequency, settings, picture, "V");
  ASSERT_EQ(shown.error, "");
  ASSERT_TRUE(shown.cells.has_value());
  EXPECT_EQ(shown.labels.levelTitle, "dB re 1 V^2/Hz");

  const std::vector<double> widened(samples.begin(), samples.end());
  const SpectrogramOutcome whole =
      spectrogram(widened.data(), widened.size(), viewSpectrogramOptions(settings, kFrequency));
  ASSERT_TRUE(whole.result.has_value()) << whole.error;
  const SpectrogramResult& result = *whole.result;
  EXPECT_EQ(shown.segments, result.times.size());
  EXPECT_EQ(shown.timeStep, result.layout.timeStep);
  HeatMapSettings expectedSettings = picture;
  expectedSettings.expectedSegments = result.times.size();
  HeatMapAccumulator expected(expectedSettings, result.layout.frequencies);
  const std::size_t bins = result.layout.bins();
  for (std::size_t s = 0; s < result.times.size(); ++s)
    expected.add(result.times[s], {result.values.data() + s * bins, bins});
  const HeatMapAccumulator& cells = *shown.cells;
  ASSERT_EQ(cells.columns(), expected.columns());
  ASSERT_EQ(cells.rows(), expected.rows());
  EXPECT_EQ(cells.firstTime(), expected.firstTime());
  EXPECT_EQ(cells.lastTime(), expected.lastTime());
  for (int column = 0; column < cells.columns(); ++column)
    for (int row = 0; row < cells.rows(); ++row)
      ASSERT_EQ(cells.cell(column, row), expected.cell(column, row)) << column << " " << row;
}

TEST(ViewSpectrogram, ATonesPixelsAreWhereAndWhenItSounds) {
  const std::vector<float> samples = toneFromHalfway(40000);
  const ViewSpectrogram shown = viewSpectrogram(samples, kFrequency, spectrogramDefaults(), pictureOf(800, 500), "");
  ASSERT_TRUE(shown.cells.has_value()) << shown.error;
  EXPECT_EQ(shown.labels.levelTitle, "dB re 1 unit^2/Hz");
  const HeatMapAccumulator& cells = *shown.cells;
  const PlotRange frequencies = cells.frequencyRange();
  const int toneRow = static_cast<int>((125.0 - frequencies.low) / (frequencies.high - frequencies.low) * cells.rows());
  const int columns = cells.columns();
  ASSERT_GT(columns, 10);
  // Late columns: the tone's row is the brightest; early ones hold noise some 80 dB lower.
  for (int column = columns * 3 / 4; column < columns; ++column) {
    int brightest = 0;
    for (int row = 1; row < cells.rows(); ++row)
      if (cells.cell(column, row) > cells.cell(column, brightest)) brightest = row;
    EXPECT_LE(std::abs(brightest - toneRow), 2) << column;
  }
  EXPECT_LT(cells.cell(columns / 8, toneRow), cells.cell(columns - 2, toneRow) * 1e-6f);

  // The picture, and its readout at the tone's late pixel.
  const HeatMap map = viewHeatMap(shown, 800, 500);
  EXPECT_EQ(map.note, "");
  EXPECT_EQ(map.levelTitle, "dB re 1 unit^2/Hz");
  const double x = map.area.left + map.area.width * 0.9;
  const double y =
      map.area.bottom() - map.area.height * (125.0 - frequencies.low) / (frequencies.high - frequencies.low);
  const std::string readout = heatMapReadout(map, x, y);
  EXPECT_NE(readout.find(" s"), std::string::npos) << readout;
  EXPECT_NE(readout.find("Hz"), std::string::npos) << readout;
  EXPECT_NE(readout.find("dB re 1 unit^2/Hz"), std::string::npos) << readout;
  EXPECT_EQ(heatMapReadout(map, map.area.left - 5, y), "");
}

TEST(ViewSpectrogram, ARecordTooShortSaysSoInThePicture) {
  const std::vector<float> samples(100, 1.0f);
  const ViewSpectrogram shown = viewSpectrogram(samples, kFrequency, spectrogramDefaults(), pictureOf(600, 400), "V");
  EXPECT_FALSE(shown.cells.has_value());
  EXPECT_NE(shown.error, "");
  const HeatMap map = viewHeatMap(shown, 600, 400);
  EXPECT_EQ(map.note, shown.error);
  EXPECT_EQ(map.width, 600);

  ViewAnalysis bad = spectrogramDefaults();
  bad.segment = 64;
  EXPECT_EQ(viewSpectrogram(samples, -1.0, bad, pictureOf(600, 400), "V").cells.has_value(), false);

  // The spectrum scaling's colour bar is a power.
  bad.scaling = Scaling::kSpectrum;
  EXPECT_EQ(viewSpectrogram(samples, kFrequency, bad, pictureOf(600, 400), "V").labels.levelTitle, "dB re 1 V^2");
}

}  // namespace
}  // namespace tavelo::ui
