// The plot built from a spectrum: the fitted ranges, the titles with the file's units,
// values that cannot be drawn, a range of one value, peak markers, the cursor readout and
// the zoom.

#include "output/plot_model.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Owned {
  std::vector<double> frequencies;
  std::vector<double> values;
  PlotSpectrum spectrum(std::string unit = "V") const {
    PlotSpectrum s;
    s.frequencies = frequencies;
    s.values = values;
    s.valueUnit = std::move(unit);
    return s;
  }
};

Owned ramp(std::size_t count, double step, double scale) {
  Owned o;
  for (std::size_t i = 0; i < count; ++i) {
    o.frequencies.push_back(static_cast<double>(i) * step);
    o.values.push_back(static_cast<double>(i) * scale);
  }
  return o;
}

std::vector<std::string> labels(const PlotAxis& axis) {
  std::vector<std::string> out;
  for (const PlotTick& t : axis.ticks)
    if (!t.label.empty()) out.push_back(t.label);
  return out;
}

TEST(PlotModel, FitsTheWholeSpectrumFromZero) {
  // 0 to 50 Hz, values 0 to 15.5: the value axis rounds out to the next tick.
  const Owned o = ramp(513, 50.0 / 512, 15.5 / 512);
  const Plot plot = buildPlot(o.spectrum(), PlotSettings{});
  EXPECT_EQ(plot.frequencyAxis.low, 0.0);
  EXPECT_EQ(plot.frequencyAxis.high, 50.0);
  EXPECT_EQ(plot.valueAxis.low, 0.0);
  EXPECT_EQ(plot.valueAxis.high, 16.0);
  EXPECT_EQ(plot.frequencyAxis.ticks.front().label, "0 Hz");
  EXPECT_EQ(plot.frequencyAxis.ticks.back().label, "50 Hz");
  EXPECT_EQ(plot.frequencyAxis.pixelLow, plot.area.left);
  EXPECT_EQ(plot.frequencyAxis.pixelHigh, plot.area.right());
  EXPECT_EQ(plot.valueAxis.pixelLow, plot.area.bottom());
  EXPECT_EQ(plot.valueAxis.pixelHigh, plot.area.top);
  EXPECT_EQ(plot.curve.size(), 513u);  // fewer points than columns: all of them
  EXPECT_EQ(plot.curve.front(), (PlotPoint{plot.area.left, plot.area.bottom()}));
  EXPECT_TRUE(plot.note.empty());
}

struct TitleCase {
  const char* name;
  bool decibels;
  const char* unit;
  bool power;
  const char* valueTitle;
  const char* shownUnit;
};

class AxisTitles : public testing::TestWithParam<TitleCase> {};

TEST_P(AxisTitles, CarryTheFileUnits) {
  const TitleCase& c = GetParam();
  const Owned o = ramp(64, 1.0, 1.0);
  PlotSpectrum spectrum = o.spectrum(c.unit);
  spectrum.power = c.power;
  PlotSettings settings;
  settings.decibels = c.decibels;
  const Plot plot = buildPlot(spectrum, settings);
  EXPECT_EQ(plot.frequencyAxis.title, "Frequency [Hz]");
  EXPECT_EQ(plot.valueAxis.title, c.valueTitle);
  EXPECT_EQ(plot.valueUnitShown, c.shownUnit);
}

INSTANTIATE_TEST_SUITE_P(Units, AxisTitles,
                         testing::Values(TitleCase{"Linear", false, "um/m", false, "Magnitude [um/m]", "um/m"},
                                         TitleCase{"Decibels", true, "V", false, "Magnitude [dB V]", "dB V"},
                                         TitleCase{"NoUnit", false, "", false, "Magnitude", ""},
                                         TitleCase{"DecibelsWithoutUnit", true, "", false, "Magnitude [dB]", "dB"},
                                         TitleCase{"PowerInDecibels", true, "V^2/Hz", true, "Magnitude [dB V^2/Hz]",
                                                   "dB V^2/Hz"}),
                         test::RowName{});

TEST(PlotModel, DecibelsOfPicoToOne) {
  // Magnitudes from 1e-12 to 1, one decade a step: -240 dB to 0 dB, plain labels.
  Owned o;
  for (int k = 0; k <= 12; ++k) {
    o.frequencies.push_back(k);
    o.values.push_back(std::pow(10.0, -12 + k));
  }
  PlotSettings settings;
  settings.decibels = true;
  // By default the axis reaches 100 dB below the largest value.
  EXPECT_NEAR(buildPlot(o.spectrum(), settings).valueAxis.low, -100.0, 1e-9);
  settings.dbRange = 1000.0;
  const Plot plot = buildPlot(o.spectrum(), settings);
  EXPECT_NEAR(plot.valueAxis.low, -240.0, 1e-9);
  EXPECT_NEAR(plot.valueAxis.high, 0.0, 1e-9);
  const std::vector<std::string> shown = labels(plot.valueAxis);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "-240");
  EXPECT_EQ(shown.back(), "0");
  for (const std::string& label : shown) EXPECT_EQ(label.find_first_not_of("-0123456789"), std::string::npos) << label;
  // Power halves the decibels: 10 log10.
  PlotSpectrum power = o.spectrum();
  power.power = true;
  EXPECT_NEAR(buildPlot(power, settings).valueAxis.low, -120.0, 1e-9);
  // Linear, the same values fit 0 to 1.
  EXPECT_EQ(buildPlot(o.spectrum(), PlotSettings{}).valueAxis.high, 1.0);
}

TEST(PlotModel, SkipsValuesThatCannotBeDrawn) {
  Owned o;
  o.frequencies = {0, 1, 2, 3, 4, 5, 6};
  o.values = {1, NAN, INFINITY, 2, -INFINITY, 3, 0};
  const Plot linear = buildPlot(o.spectrum(), PlotSettings{});
  EXPECT_EQ(linear.curve.size(), 4u);  // 1, 2, 3 and 0
  EXPECT_EQ(linear.valueAxis.high, 3.0);
  PlotSettings settings;
  settings.decibels = true;
  const Plot decibels = buildPlot(o.spectrum(), settings);
  EXPECT_EQ(decibels.curve.size(), 3u);              // zero has no decibels either
  EXPECT_NEAR(decibels.valueAxis.high, 10.0, 1e-9);  // 9.54 dB rounds out to 10
  for (const Plot* plot : {&linear, &decibels}) {
    for (const PlotPoint& p : plot->curve) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      EXPECT_TRUE(plot->area.contains(p.x, p.y));
    }
  }
  // Nothing to draw at all: a note, no curve, still finite axes with ticks.
  o.values = {NAN, NAN, INFINITY, NAN, NAN, NAN, NAN};
  const Plot empty = buildPlot(o.spectrum(), PlotSettings{});
  EXPECT_TRUE(empty.curve.empty());
  EXPECT_EQ(empty.note, "No values to show");
  EXPECT_FALSE(empty.valueAxis.ticks.empty());
}

struct OneValueCase {
  const char* name;
  std::vector<double> frequencies;
  std::vector<double> values;
  bool decibels;
  bool logarithmic;
};

class RangeOfOneValue : public testing::TestWithParam<OneValueCase> {};

TEST_P(RangeOfOneValue, GetsRoomAroundIt) {
  const OneValueCase& c = GetParam();
  Owned o{c.frequencies, c.values};
  PlotSettings settings;
  settings.decibels = c.decibels;
  settings.logFrequency = c.logarithmic;
  const Plot plot = buildPlot(o.spectrum(), settings);
  for (const PlotAxis* axis : {&plot.frequencyAxis, &plot.valueAxis}) {
    EXPECT_TRUE(std::isfinite(axis->low) && std::isfinite(axis->high));
    EXPECT_LT(axis->low, axis->high);
    EXPECT_FALSE(axis->ticks.empty());
  }
  ASSERT_FALSE(plot.curve.empty());
  for (const PlotPoint& p : plot.curve) EXPECT_TRUE(plot.area.contains(p.x, p.y));
}

INSTANTIATE_TEST_SUITE_P(Spectra, RangeOfOneValue,
                         testing::Values(OneValueCase{"OneBinAtZero", {0.0}, {5.0}, false, false},
                                         OneValueCase{"OneZeroBin", {0.0}, {0.0}, false, false},
                                         OneValueCase{"ConstantLinear", {0, 1, 2, 3}, {2, 2, 2, 2}, false, false},
                                         OneValueCase{"ConstantDecibels", {0, 1, 2, 3}, {2, 2, 2, 2}, true, false},
                                         OneValueCase{"OneBinLogarithmic", {0.0, 10.0}, {1.0, 1.0}, true, true}),
                         test::RowName{});

TEST(PlotModel, MarksThePeaksInsideTheArea) {
  const Owned o = ramp(1001, 0.5, 0.01);  // 0 to 500 Hz, 0 to 10
  const std::vector<PlotPeak> peaks = {{120.0, 1.2}, {499.5, 9.99}, {700.0, 1.0}, {NAN, 1.0}};
  PlotSettings settings;
  const Plot plot = buildPlot(o.spectrum(), settings, peaks);
  ASSERT_EQ(plot.peaks.size(), 2u);  // beyond the axis and not a number are left out
  EXPECT_EQ(plot.peaks[0].label, "120 Hz");
  EXPECT_EQ(plot.peaks[0].valueLabel, "1.2 V");
  EXPECT_DOUBLE_EQ(plot.peaks[0].at.x, toPixel(plot.frequencyAxis, 120.0));
  // The marker sits on the curve as drawn (2.4 V at 120 Hz), not at the peak's value.
  EXPECT_NEAR(plot.peaks[0].at.y, toPixel(plot.valueAxis, 2.4), 1e-9);
  EXPECT_EQ(plot.peaks[1].label, "499.5 Hz");
  settings.decibels = true;  // the value as the axis shows it
  EXPECT_EQ(buildPlot(o.spectrum(), settings, peaks).peaks[0].valueLabel, "1.584 dB V");
  settings.decibels = false;
  settings.showPeaks = false;
  EXPECT_TRUE(buildPlot(o.spectrum(), settings, peaks).peaks.empty());
  // Zoomed to 100-200 Hz only the first stays.
  settings.showPeaks = true;
  settings.frequencyRange = PlotRange{100, 200};
  EXPECT_EQ(buildPlot(o.spectrum(), settings, peaks).peaks.size(), 1u);
}

TEST(PlotModel, APeakAboveEveryBinStillShows) {
  // The finder puts a tone between bins higher than either bin: its marker sits on the
  // curve as drawn, below a top raised to leave room for its label above it; its label
  // keeps the peak's value. A zoom below the curve keeps the marker, on the area's top
  // edge.
  const Owned o = ramp(1001, 0.5, 0.01);  // 0 to 500 Hz, 0 to 10
  const std::vector<PlotPeak> peaks = {{250.25, 14.2}};
  PlotSettings settings;
  settings.showPeaks = false;  // without markers the values alone are fitted
  EXPECT_EQ(buildPlot(o.spectrum(), settings, peaks).valueAxis.high, 10.0);
  settings.showPeaks = true;
  const Plot fitted = buildPlot(o.spectrum(), settings, peaks);
  EXPECT_GT(fitted.valueAxis.high, 10.0);
  ASSERT_EQ(fitted.peaks.size(), 1u);
  ASSERT_TRUE(fitted.peaks[0].labelBox);
  EXPECT_LT(fitted.peaks[0].labelBox->bottom(), fitted.peaks[0].at.y - 2.0 * kPlotMarkerSize);
  EXPECT_NEAR(fitted.peaks[0].at.y, toPixel(fitted.valueAxis, 5.005), 1e-6);
  EXPECT_EQ(fitted.peaks[0].valueLabel, "14.2 V");
  settings.valueRange = PlotRange{0, 4};
  const Plot zoomed = buildPlot(o.spectrum(), settings, peaks);
  ASSERT_EQ(zoomed.peaks.size(), 1u);
  EXPECT_EQ(zoomed.peaks[0].at.y, zoomed.area.top);
  EXPECT_EQ(zoomed.peaks[0].valueLabel, "14.2 V");
}

TEST(PlotModel, CursorReadout) {
  const Owned o = ramp(1001, 0.5, 0.01);  // 0 to 500 Hz, 0 to 10 V
  PlotSettings settings;
  settings.width = 1112;  // an area 1000 pixels wide from x = 84
  settings.height = 598;  // and 500 high from y = 50... with no title from y = 16
  const Plot plot = buildPlot(o.spectrum(), settings);
  ASSERT_EQ(plot.area.width, 1000.0);
  const double x = plot.area.left + 240.0;  // 240/1000 of 500 Hz
  const double y = plot.area.bottom() - plot.area.height / 4;
  EXPECT_EQ(cursorReadout(plot, x, y), "120 Hz   2.5 V");
  EXPECT_EQ(cursorReadout(plot, plot.area.left - 1, y), "");
  EXPECT_EQ(cursorReadout(plot, x, plot.area.bottom() + 1), "");
  settings.decibels = true;
  const Plot decibels = buildPlot(o.spectrum(), settings);
  EXPECT_NE(cursorReadout(decibels, x, decibels.valueAxis.ticks.back().pixel).find(" dB V"), std::string::npos);
}

TEST(PlotZoom, ARectangleBecomesTheRanges) {
  const Owned o = ramp(1001, 0.5, 0.01);
  const PlotSettings settings;
  const Plot plot = buildPlot(o.spectrum(), settings);
  const double x1 = toPixel(plot.frequencyAxis, 100.0), x2 = toPixel(plot.frequencyAxis, 150.0);
  const double y1 = toPixel(plot.valueAxis, 1.0), y2 = toPixel(plot.valueAxis, 2.0);
  const PlotSettings zoomed = zoomToRectangle(plot, settings, {x2, y1}, {x1, y2});
  ASSERT_TRUE(zoomed.frequencyRange && zoomed.valueRange);
  EXPECT_NEAR(zoomed.frequencyRange->low, 100.0, 1e-9);
  EXPECT_NEAR(zoomed.frequencyRange->high, 150.0, 1e-9);
  EXPECT_NEAR(zoomed.valueRange->low, 1.0, 1e-12);
  EXPECT_NEAR(zoomed.valueRange->high, 2.0, 1e-12);
  const Plot shown = buildPlot(o.spectrum(), zoomed);
  EXPECT_NEAR(shown.frequencyAxis.low, 100.0, 1e-9);
  EXPECT_NEAR(shown.valueAxis.high, 2.0, 1e-12);
  // A click (no drag) changes nothing; a reset goes back to the whole spectrum.
  EXPECT_FALSE(zoomToRectangle(plot, settings, {x1, y1}, {x1 + 2, y2}).frequencyRange);
  const PlotSettings reset = resetZoom(zoomed);
  EXPECT_FALSE(reset.frequencyRange || reset.valueRange);
}

TEST(PlotZoom, TheWheelScalesAroundTheCursor) {
  const Owned o = ramp(1001, 0.5, 0.01);
  const PlotSettings settings;
  const Plot plot = buildPlot(o.spectrum(), settings);
  const double x = toPixel(plot.frequencyAxis, 100.0);
  const PlotSettings in = zoomAround(plot, settings, {x, 300}, 0.5, false);
  ASSERT_TRUE(in.frequencyRange);
  EXPECT_FALSE(in.valueRange);
  EXPECT_NEAR(in.frequencyRange->low, 50.0, 1e-9);  // 100 stays under the cursor
  EXPECT_NEAR(in.frequencyRange->high, 300.0, 1e-9);
  // On a logarithmic axis the scaling is of the decades.
  PlotSettings logarithmic;
  logarithmic.logFrequency = true;
  logarithmic.frequencyRange = PlotRange{1.0, 10000.0};
  const Plot logPlot = buildPlot(o.spectrum(), logarithmic);
  const PlotSettings logIn = zoomAround(logPlot, logarithmic, {toPixel(logPlot.frequencyAxis, 100.0), 300}, 0.5, true);
  EXPECT_NEAR(logIn.frequencyRange->low, 10.0, 1e-9);
  EXPECT_NEAR(logIn.frequencyRange->high, 1000.0, 1e-9);
  EXPECT_TRUE(logIn.valueRange);
}

}  // namespace
}  // namespace tavelo
