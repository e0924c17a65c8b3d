// Figures of several traces, coherence and the Bode plot, from their drawing models: the
// legend names the traces and sits inside the area where the curves are fewest, panels
// share the frequency pixels, the phase axis and its ticks, the trace palette, and the
// documents a figure's SVG makes.

#include "output/plot_figure.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "output/plot_figure_drawing.h"
#include "output/plot_svg.h"
#include "output/svg_canvas.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

// Builds figures from small synthetic traces and checks their geometry, labels and colours on the
// drawing model, and in some tests on the SVG text made from it. A test pairs an evenly spaced
// frequency grid starting at 0 with value vectors, fills a PlotTraces or BodeTraces, and passes it
// with PlotSettings to one of the build functions. Many expected positions are recomputed with
// toPixel on the figure's own axes, so these checks hold whatever margins the layout chooses.
// Pixel y grows downwards throughout, so a larger value has a smaller y.
std::vector<double> frequencies(int n, double step) {
  std::vector<double> f;
  for (int i = 0; i < n; ++i) f.push_back(i * step);
  return f;
}

// Points of the curves of a panel inside a rectangle: a count independent of the
// figure's own measure.
std::size_t pointsInside(const PlotPanel& panel, const PlotRect& box) {
  // Vertices are counted, not the segments between them: a long line that crosses the box without
  // a point inside adds nothing. The tests that rely on this use dense curves.
  std::size_t n = 0;
  for (const PlotFigureCurve& c : panel.curves)
    for (const PlotPoint& p : c.points)
      if (box.contains(p.x, p.y)) ++n;
  return n;
}

// Touching edges count as inside, so a box flush with the area passes.
bool inside(const PlotRect& inner, const PlotRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

TEST(TracesFigure, TheLegendNamesEveryTraceInOrder) {
  const std::vector<double> f = frequencies(200, 5.0);
  std::vector<std::vector<double>> values(3, std::vector<double>(f.size()));
  // The offsets 1, 2 and 3 keep the three sine curves apart.
  for (std::size_t i = 0; i < f.size(); ++i)
    for (std::size_t t = 0; t < 3; ++t) values[t][i] = 1.0 + static_cast<double>(t) + std::sin(0.1 * i);
  PlotTraces traces;
  traces.frequencies = f;
  // The third name is empty on purpose: the legend falls back to a number counted from one, so
  // index 2 reads "trace 3".
  traces.traces = {{"strain", values[0], {}}, {"force", values[1], {}}, {"", values[2], {}}};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  ASSERT_EQ(figure.panels.size(), 1u);
  ASSERT_EQ(figure.legend.entries.size(), 3u);
  EXPECT_EQ(figure.legend.entries[0].name, "strain");
  EXPECT_EQ(figure.legend.entries[1].name, "force");
  EXPECT_EQ(figure.legend.entries[2].name, "trace 3");
  // The set merges equal colours, so three elements at the end prove that no two traces share one.
  std::set<std::string> colours;
  for (std::size_t t = 0; t < 3; ++t) {
    EXPECT_EQ(figure.legend.entries[t].style, traceStyle(t));
    const PlotColour c = figure.legend.entries[t].style.colour;
    colours.insert(std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue));
  }
  EXPECT_EQ(colours.size(), 3u);
  // One curve per trace, each tagged with its trace.
  ASSERT_EQ(figure.panels[0].curves.size(), 3u);
  for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(figure.panels[0].curves[t].trace, t);
  EXPECT_TRUE(inside(figure.legend.box, figure.panels[0].area));
}

TEST(TracesFigure, AHiddenTraceLeavesTheOthersTheirColours) {
  const std::vector<double> f = frequencies(20, 1.0);
  const std::vector<double> v(f.size(), 1.0);
  PlotTraces traces;
  traces.frequencies = f;
  traces.traces = {{"first", v, {}}, {"third", v, {}}};
  // Styles go with traces by position. Here the second trace carries the third style, as it would
  // when the trace between them is hidden; without explicit styles it would take the second.
  traces.styles = {traceStyle(0), traceStyle(2)};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  EXPECT_EQ(figure.legend.entries[1].style, traceStyle(2));
  const std::string svg = figureSvg(figure);
  EXPECT_NE(svg.find("stroke=\"#00825a\""), std::string::npos);
  // The second palette colour must be absent from the whole document, which shows that neither the
  // curve nor the legend fell back to the trace's position.
  EXPECT_EQ(svg.find("stroke=\"#d25000\""), std::string::npos);
}

TEST(TracesFigure, TheValueAxisHoldsEveryTrace) {
  const std::vector<double> f = frequencies(100, 1.0);
  std::vector<double> low(f.size(), 1.0), high(f.size(), 1.0);
  // The highest and the lowest value sit in different traces, so an axis fitted to just one of
  // them would cut off the other.
  high[40] = 50.0;
  low[70] = -3.0;
  PlotTraces traces;
  traces.frequencies = f;
  traces.traces = {{"a", low, {}}, {"b", high, {}}};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  const PlotAxis& y = figure.panels[0].valueAxis;
  EXPECT_LE(y.low, -3.0);
  EXPECT_GE(y.high, 50.0);
  for (const PlotFigureCurve& c : figure.panels[0].curves)
    for (const PlotPoint& p : c.points) EXPECT_TRUE(figure.panels[0].area.contains(p.x, p.y));
}

// Curves that fill a corner push the legend elsewhere: wherever the curves are, the
// chosen box holds no more curve points than any corner box of the same size.
struct LegendCase {
  const char* name;
  int shape;  // 0 rising, 1 falling, 2 high in the middle, 3 low everywhere but the left
};

class LegendPlace : public testing::TestWithParam<LegendCase> {};

// Two curves of the chosen shape are drawn, the points inside the legend's box are counted, and
// the same box is then moved into each corner for comparison. This checks the result of the
// placement, not the way it was found.
TEST_P(LegendPlace, CoversFewestCurvePoints) {
  const std::vector<double> f = frequencies(400, 1.0);
  std::vector<std::vector<double>> values(2, std::vector<double>(f.size()));
  for (std::size_t i = 0; i < f.size(); ++i) {
    // Runs from 0 to just below 1, so the shapes do not depend on the number of points.
    const double x = static_cast<double>(i) / f.size();
    double v = 0.0;
    switch (GetParam().shape) {
      case 0: v = x; break;
      case 1: v = 1.0 - x; break;
      case 2: v = std::exp(-30.0 * (x - 0.5) * (x - 0.5)); break;
      default: v = x < 0.2 ? 1.0 : 0.5; break;
    }
    // The small ripples differ in frequency and the second curve is scaled by 0.9, so the two do
    // not coincide.
    values[0][i] = v + 0.02 * std::sin(0.7 * i);
    values[1][i] = v * 0.9 + 0.02 * std::cos(0.5 * i);
  }
  PlotTraces traces;
  traces.frequencies = f;
  traces.traces = {{"left channel", values[0], {}}, {"right channel", values[1], {}}};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  const PlotPanel& panel = figure.panels[0];
  const PlotRect box = figure.legend.box;
  // The box must lie inside the area first: outside it there are few points to cover, and the
  // comparison below would pass for the wrong reason.
  ASSERT_TRUE(inside(box, panel.area));
  const std::size_t chosen = pointsInside(panel, box);
  const PlotRect& a = panel.area;
  // Distance in pixels of the compared corner boxes from the edges of the area.
  const double inset = 8.0;
  for (const PlotPoint corner :
       {PlotPoint{a.left + inset, a.top + inset}, PlotPoint{a.right() - inset - box.width, a.top + inset},
        PlotPoint{a.left + inset, a.bottom() - inset - box.height},
        PlotPoint{a.right() - inset - box.width, a.bottom() - inset - box.height}}) {
    const PlotRect other{corner.x, corner.y, box.width, box.height};
    // Equality is allowed, since the chosen box may be one of these corners or tie with it.
    EXPECT_LE(chosen, pointsInside(panel, other)) << "corner " << corner.x << "," << corner.y;
  }
}

// The last shape takes the default branch: 1.0 for the first fifth of the points, which is 80 of
// 400, and 0.5 after that.
INSTANTIATE_TEST_SUITE_P(Shapes, LegendPlace,
                         testing::Values(LegendCase{"Rising", 0}, LegendCase{"Falling", 1},
                                         LegendCase{"HumpInTheMiddle", 2}, LegendCase{"HighOnTheLeft", 3}),
                         [](const testing::TestParamInfo<LegendCase>& info) { return std::string(info.param.name); });

TEST(TracesFigure, ARisingCurveKeepsTheLegendOutOfTheTopRight) {
  const std::vector<double> f = frequencies(300, 1.0);
  std::vector<double> rising(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) rising[i] = static_cast<double>(i);
  PlotTraces traces;
  traces.frequencies = f;
  // Both traces use the same values and so lie on one line, which leaves the top left and the
  // bottom right corners free.
  traces.traces = {{"a", rising, {}}, {"b", rising, {}}};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  const PlotRect& a = figure.panels[0].area;
  // Top left: the rising line passes the bottom left and the top right.
  EXPECT_LT(figure.legend.box.left, a.left + a.width / 2.0);
  EXPECT_LT(figure.legend.box.top, a.top + a.height / 2.0);
}

TEST(TracesFigure, DecibelsAgainstTheReferenceAsTheOneTracePlot) {
  const std::vector<double> f = frequencies(50, 1.0);
  std::vector<double> a(f.size(), 4e-10), b(f.size(), 1e-6);
  PlotTraces traces;
  traces.frequencies = f;
  // For power values the reference is squared: the level is 10 log10(value / reference^2), with
  // (2e-5)^2 = 4e-10.
  traces.power = true;
  traces.decibelReference = 2e-5;
  traces.decibelUnit = "dB re (2e-05 Pa)^2/Hz";
  traces.valueName = "PSD";
  traces.traces = {{"left", a, {}}, {"right", b, {}}};
  PlotSettings settings;
  settings.decibels = true;
  const PlotFigure figure = buildTracesFigure(traces, settings);
  const PlotPanel& p = figure.panels[0];
  EXPECT_EQ(p.valueAxis.title, "PSD [dB re (2e-05 Pa)^2/Hz]");
  // 4e-10 Pa^2/Hz is (2e-5 Pa)^2/Hz: 0 dB; 1e-6 is 34 dB above it.
  EXPECT_NEAR(p.curves[0].points[10].y, toPixel(p.valueAxis, 0.0), 1e-9);
  // The ratio is 2500, or 33.98 dB. The trace is constant, so the point at index 10 stands for any
  // other on it.
  EXPECT_NEAR(p.curves[1].points[10].y, toPixel(p.valueAxis, 10.0 * std::log10(1e-6 / 4e-10)), 1e-9);
  // The one-trace plot of the same says the same.
  PlotSpectrum one;
  one.frequencies = f;
  one.values = b;
  one.power = true;
  one.decibelReference = 2e-5;
  EXPECT_NEAR(shownValue(one, settings, 1e-6), 10.0 * std::log10(1e-6 / 4e-10), 1e-9);
}

TEST(TracesFigure, ADecibelAxisKeepsItsRangeBelowTheTop) {
  // A detrended 0 Hz bin at 1e-29 in one trace: the axis reaches the range below the
  // largest value of all, as the one-trace plot's, and no further.
  const std::vector<double> f = frequencies(100, 1.0);
  std::vector<double> a(f.size(), 1.0), b(f.size(), 0.01);
  // As a power this is -290 dB. An axis fitted to the smallest value would span about 290 dB and
  // break both ranges tried below.
  a[0] = 1e-29;
  PlotTraces traces;
  traces.frequencies = f;
  traces.power = true;
  traces.traces = {{"a", a, {}}, {"b", b, {}}};
  for (const double range : {100.0, 45.0}) {
    PlotSettings settings;
    settings.decibels = true;
    settings.dbRange = range;
    const PlotFigure figure = buildTracesFigure(traces, settings);
    const PlotPanel& p = figure.panels[0];
    // The largest value of both traces is 1.0, which is 0 dB and already a tick, so the top needs
    // no rounding up.
    EXPECT_NEAR(p.valueAxis.high, 0.0, 1e-9) << range;
    EXPECT_LE(p.valueAxis.high - p.valueAxis.low, range + 1e-9) << range;
    EXPECT_LE(p.valueAxis.low, -20.0) << range;  // trace b's -20 dB stays in view
  }
}

TEST(CoherenceFigure, AxisIsZeroToOneTitledCoherence) {
  const std::vector<double> f = frequencies(100, 1.0);
  std::vector<double> c(f.size(), 0.5);
  c[10] = 0.99;
  PlotTraces traces;
  traces.frequencies = f;
  // A unit of "1" marks a plain ratio and must not turn up in the title, which is expected to be
  // the bare word.
  traces.valueUnit = "1";
  traces.traces = {{"accel", c, {}}};
  PlotSettings settings;
  settings.decibels = true;  // coherence is never shown in dB
  const PlotFigure figure = buildCoherenceFigure(traces, settings);
  const PlotAxis& y = figure.panels[0].valueAxis;
  // The range is fixed and not fitted: the largest value here is 0.99 and the rest are 0.5, yet
  // the axis still runs from 0 to 1.
  EXPECT_EQ(y.low, 0.0);
  EXPECT_EQ(y.high, 1.0);
  EXPECT_EQ(y.title, "coherence");
  EXPECT_EQ(y.ticks.front().label, "0");
  EXPECT_EQ(y.ticks.back().label, "1");
  // 0.5 lies halfway up the area.
  const PlotRect& a = figure.panels[0].area;
  EXPECT_NEAR(toPixel(y, 0.5), a.top + a.height / 2.0, 1e-9);
  EXPECT_NEAR(figure.panels[0].curves[0].points[5].y, a.top + a.height / 2.0, 1e-9);
  // A zoom of the view chooses its own range.
  settings.valueRange = PlotRange{0.4, 0.6};
  const PlotFigure zoomed = buildCoherenceFigure(traces, settings);
  EXPECT_EQ(zoomed.panels[0].valueAxis.low, 0.4);
  EXPECT_EQ(zoomed.panels[0].valueAxis.high, 0.6);
}

// Both traces get the same data, so each panel has two coinciding curves and the legend has two
// entries. A test that counts curves needs its own single trace instead.
BodeTraces bodeOf(const std::vector<double>& f, const std::vector<double>& magnitude,
                  const std::vector<double>& phase) {
  BodeTraces traces;
  traces.frequencies = f;
  traces.magnitudeUnit = "A/V";
  traces.traces = {{"H1 accel", magnitude, phase}, {"H1 force", magnitude, phase}};
  return traces;
}

TEST(BodeFigure, MagnitudeInDecibelsAbovePhaseBelowOnTheSameFrequencyPixels) {
  const std::vector<double> f = frequencies(500, 2.0);
  std::vector<double> magnitude(f.size()), phase(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    // Falls from 1 at the first point to 1 / 5.99 at the last, which is 0 dB down to about -15.5
    // dB.
    magnitude[i] = 1.0 / (1.0 + 0.01 * i);
    phase[i] = -0.3 * static_cast<double>(i);
    while (phase[i] < -180.0) phase[i] += 360.0;
  }
  for (const bool logarithmic : {false, true}) {
    PlotSettings settings;
    settings.logFrequency = logarithmic;
    const PlotFigure figure = buildBodeFigure(bodeOf(f, magnitude, phase), settings);
    ASSERT_EQ(figure.panels.size(), 2u);
    const PlotPanel& top = figure.panels[0];
    const PlotPanel& bottom = figure.panels[1];
    EXPECT_LT(top.area.bottom(), bottom.area.top);
    // The frequency labels are left to the lower panel; the ticks themselves exist in both and are
    // compared below.
    EXPECT_FALSE(top.frequencyLabels);
    EXPECT_TRUE(bottom.frequencyLabels);
    EXPECT_EQ(top.area.left, bottom.area.left);
    EXPECT_EQ(top.area.width, bottom.area.width);
    // The positions must be identical and not merely close, so that a vertical line at one
    // frequency meets both panels at the same pixel.
    for (const double frequency : {2.0, 10.0, 123.0, 998.0})
      EXPECT_EQ(toPixel(top.frequencyAxis, frequency), toPixel(bottom.frequencyAxis, frequency));
    EXPECT_EQ(top.frequencyAxis.ticks, bottom.frequencyAxis.ticks);
    // The magnitude in dB: 1 is 0 dB, 0.5 is -6.02 dB.
    EXPECT_EQ(top.valueAxis.title, "Magnitude [dB A/V]");
    EXPECT_GE(top.valueAxis.high, 0.0);
    // Magnitudes are amplitudes, so their level is 20 log10, not the 10 log10 of power values.
    EXPECT_LE(top.valueAxis.low, 20.0 * std::log10(magnitude.back()));
    EXPECT_EQ(bottom.valueAxis.title, "Phase [deg]");
    // The phase axis keeps its full turn even though the data here stay within a part of it.
    EXPECT_EQ(bottom.valueAxis.low, -180.0);
    EXPECT_EQ(bottom.valueAxis.high, 180.0);
    // One legend for both panels, inside the panel it names.
    ASSERT_EQ(figure.legend.entries.size(), 2u);
    // The legend records the index of the panel it was placed in; its box has to be checked
    // against that panel's area.
    EXPECT_TRUE(inside(figure.legend.box, figure.panels[figure.legend.panel].area));
  }
}

TEST(BodeFigure, PhaseTicksEvery45DegreesOr90WhenCramped) {
  const std::vector<double> f = frequencies(50, 1.0);
  const std::vector<double> magnitude(f.size(), 1.0), phase(f.size(), 10.0);
  // Returns copies of the label texts, so it can be given the axis of a temporary figure that is
  // gone after the statement.
  const auto labels = [](const PlotAxis& axis) {
    std::vector<std::string> l;
    for (const PlotTick& t : axis.ticks) l.push_back(t.label);
    return l;
  };
  // The full turn of 360 degrees has 360 / 45 + 1 = 9 ticks when the panel is tall and 360 / 90 +
  // 1 = 5 when it is low. The picture's height alone decides between the two here, as the data are
  // the same.
  PlotSettings tall;
  tall.height = 900;
  EXPECT_EQ(labels(buildBodeFigure(bodeOf(f, magnitude, phase), tall).panels[1].valueAxis),
            (std::vector<std::string>{"-180", "-135", "-90", "-45", "0", "45", "90", "135", "180"}));
  PlotSettings low;
  low.height = 300;
  const PlotFigure cramped = buildBodeFigure(bodeOf(f, magnitude, phase), low);
  EXPECT_EQ(labels(cramped.panels[1].valueAxis), (std::vector<std::string>{"-180", "-90", "0", "90", "180"}));
  // Ticks at their values' pixels, -180 at the bottom edge and 180 at the top.
  const PlotPanel& p = cramped.panels[1];
  // Both ends are compared exactly, since -180 and 180 are the ends of the axis and map onto the
  // edges of the area. The third of the five ticks is 0 degrees and lies in the middle.
  EXPECT_EQ(p.valueAxis.ticks.front().pixel, p.area.bottom());
  EXPECT_EQ(p.valueAxis.ticks.back().pixel, p.area.top);
  EXPECT_NEAR(p.valueAxis.ticks[2].pixel, p.area.top + p.area.height / 2.0, 1e-9);
}

TEST(BodeFigure, APhaseThatWrapsIsNotJoinedAcrossThePanel) {
  const std::vector<double> f = frequencies(100, 1.0);
  std::vector<double> magnitude(f.size(), 1.0), phase(f.size());
  // The step from 170 to -170 looks like 340 degrees but is 20 degrees across the wrap. A line
  // joining the two points would cross nearly the whole panel.
  for (std::size_t i = 0; i < f.size(); ++i) phase[i] = i < 50 ? 170.0 : -170.0;
  BodeTraces traces;
  traces.frequencies = f;
  traces.traces = {{"H1", magnitude, phase}};
  const PlotFigure figure = buildBodeFigure(traces, PlotSettings{});
  const PlotPanel& p = figure.panels[1];
  // The single trace is split at the wrap into two curves. Both keep trace index 0, and with it
  // the trace's style and its one legend entry, so the number of curves can exceed the number of
  // traces.
  ASSERT_EQ(p.curves.size(), 2u);
  for (const PlotFigureCurve& c : p.curves) {
    EXPECT_EQ(c.trace, 0u);
    const auto [lowest, highest] =
        std::minmax_element(c.points.begin(), c.points.end(), [](PlotPoint a, PlotPoint b) { return a.y < b.y; });
    // Each piece is flat; a difference of many pixels would mean that a point from the other side
    // of the wrap had been joined to it.
    EXPECT_LT(highest->y - lowest->y, 1.0);
  }
}

TEST(FigureReadout, NamesTheValueOfThePanelUnderThePointer) {
  const std::vector<double> f = frequencies(101, 10.0);
  const std::vector<double> magnitude(f.size(), 1.0), phase(f.size(), 0.0);
  const PlotFigure figure = buildBodeFigure(bodeOf(f, magnitude, phase), PlotSettings{});
  const PlotPanel& p = figure.panels[1];
  const double x = toPixel(p.frequencyAxis, 500.0);
  // The phase curve is at 0 degrees, so the expected 90 shows that the readout gives the value at
  // the pointer and not that of the nearest curve.
  const double y = toPixel(p.valueAxis, 90.0);
  EXPECT_EQ(figureReadout(figure, x, y), "500 Hz   90 deg");
  // This point lies in the margin, outside both panels, and gives an empty text.
  EXPECT_EQ(figureReadout(figure, 2.0, 2.0), "");
  // Addresses are compared: the result points into the figure itself, so it is valid no longer
  // than the figure and its panels are.
  EXPECT_EQ(panelAt(figure, x, y), &figure.panels[1]);
}

TEST(TracePalette, DistinctAndLegibleOnWhite) {
  // Relative luminance and contrast as WCAG defines them.
  const auto luminance = [](PlotColour c) {
    // Undoes the sRGB encoding of one channel, given as 0 to 255; very dark values lie on a
    // straight line, the rest on a power curve.
    const auto linear = [](double v) {
      v /= 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  const auto& palette = tracePalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // White has luminance 1, so its contrast with a colour is (1 + 0.05) / (luminance + 0.05).
    EXPECT_GE(1.05 / (luminance(palette[i]) + 0.05), 3.0) << "colour " << i;
    for (std::size_t j = 0; j < i; ++j) {
      // The straight distance in RGB: the first two colours, (20, 80, 200) and (210, 80, 0), are
      // about 276 apart. The inner loop stops before i, so each pair is tested once and no colour
      // is compared with itself.
      const double d = std::hypot(palette[i].red - palette[j].red, palette[i].green - palette[j].green,
                                  palette[i].blue - palette[j].blue);
      EXPECT_GE(d, 60.0) << i << " and " << j;
    }
  }
  EXPECT_EQ(traceStyle(0).colour, (PlotColour{20, 80, 200}));
  EXPECT_FALSE(traceStyle(3).dashed);
  // Beyond the palette the colours start again and the lines become dashed, which keeps a trace
  // distinct from the earlier one of the same colour. The dash alternates from round to round, so
  // the third round is solid again.
  EXPECT_EQ(traceStyle(kTracePaletteSize + 2).colour, palette[2]);
  EXPECT_TRUE(traceStyle(kTracePaletteSize + 2).dashed);
  EXPECT_FALSE(traceStyle(2 * kTracePaletteSize).dashed);
}

// The expected factors fit the smaller of width / 1200 and height / 700, but at least 1: 3600 by
// 1400 gives 3 and 2, hence 2, and 600 by 400 stays at 1 so that text does not shrink.
TEST(FigureScale, GrowsWithThePictureOnly) {
  EXPECT_EQ(figureScale(1200, 700), 1.0);
  EXPECT_EQ(figureScale(600, 400), 1.0);
  EXPECT_EQ(figureScale(2400, 1400), 2.0);
  EXPECT_EQ(figureScale(3600, 1400), 2.0);
  const std::vector<double> f = frequencies(100, 1.0);
  const std::vector<double> v(f.size(), 1.0);
  PlotTraces traces;
  traces.frequencies = f;
  traces.traces = {{"a", v, {}}, {"b", v, {}}};
  PlotSettings big;
  big.width = 2400;
  big.height = 1400;
  const PlotFigure small = buildTracesFigure(traces, PlotSettings{});
  const PlotFigure large = buildTracesFigure(traces, big);
  // Doubling is exact in binary floating point, so the margins and the legend can be compared
  // without a tolerance.
  EXPECT_EQ(large.panels[0].area.left, 2.0 * small.panels[0].area.left);
  EXPECT_EQ(large.legend.box.height, 2.0 * small.legend.box.height);
  // Its SVG sets the larger font on the texts.
  EXPECT_NE(figureSvg(large).find("font-size=\"24\""), std::string::npos);
  EXPECT_EQ(figureSvg(small).find("font-size=\"24\""), std::string::npos);
}

TEST(FigureSvg, DrawsEveryTraceInItsColourAndTheLegendNames) {
  const std::vector<double> f = frequencies(100, 1.0);
  std::vector<double> a(f.size()), b(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    a[i] = 1.0 + std::sin(0.2 * i);
    b[i] = 1.5 + std::cos(0.2 * i);
  }
  PlotTraces traces;
  traces.frequencies = f;
  // The angle brackets in the first name would open a tag if they were copied into the SVG as they
  // are.
  traces.traces = {{"left <mic>", a, {}}, {"right", b, {}}};
  const std::string svg = figureSvg(buildTracesFigure(traces, PlotSettings{}));
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#1450c8\""), std::string::npos);  // the first trace's blue
  EXPECT_NE(svg.find("stroke=\"#d25000\""), std::string::npos);  // the second's vermilion
  // The search text includes the end of the opening tag and the closing tag, so the escaped name
  // has to be the whole content of the element.
  EXPECT_NE(svg.find(">left &lt;mic&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">right</text>"), std::string::npos);
}

TEST(TracesFigure, NoTracesOrNoValuesSaySo) {
  const std::vector<double> f = frequencies(10, 1.0);
  // Only NaN, so the trace has values but none that can be drawn; the note must be the same as
  // with no trace at all.
  const std::vector<double> nothing(f.size(), std::nan(""));
  PlotTraces traces;
  traces.frequencies = f;
  // Even without traces there is one panel, so callers can index it and find the note there.
  EXPECT_EQ(buildTracesFigure(traces, PlotSettings{}).panels[0].note, "No values to show");
  EXPECT_TRUE(buildTracesFigure(traces, PlotSettings{}).legend.entries.empty());
  traces.traces = {{"a", nothing, {}}};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  EXPECT_EQ(figure.panels[0].note, "No values to show");
  EXPECT_NE(figureSvg(figure).find(">No values to show</text>"), std::string::npos);
}

TEST(TracesFigure, ALegendOfManyTracesStaysInsideTheArea) {
  const std::vector<double> f = frequencies(50, 1.0);
  const std::vector<double> v(f.size(), 1.0);
  PlotTraces traces;
  traces.frequencies = f;
  // Sixty entries in a picture 300 pixels high would have 5 pixels each in a single column, too
  // little for a line of text. The model still lists them all, while the box is kept within the
  // area.
  for (int t = 0; t < 60; ++t) traces.traces.push_back({"column " + std::to_string(t + 2), v, {}});
  PlotSettings settings;
  settings.height = 300;
  const PlotFigure figure = buildTracesFigure(traces, settings);
  EXPECT_EQ(figure.legend.entries.size(), 60u);
  EXPECT_TRUE(inside(figure.legend.box, figure.panels[0].area));
}

TEST(TracesFigure, PeaksAreMarkedInTheirTracesColour) {
  const std::vector<double> f = frequencies(100, 1.0);
  std::vector<double> a(f.size(), 1.0), b(f.size(), 1.0);
  a[30] = 8.0;
  b[70] = 6.0;
  const PlotPeak pa[] = {{30.0, 8.0}};
  // The grid ends at 99 Hz, so the peak at 500 Hz lies outside the frequency axis and is left out
  // of the model rather than placed beyond the area.
  const PlotPeak pb[] = {{70.0, 6.0}, {500.0, 9.0}};  // the second beyond the axis
  PlotTraces traces;
  traces.frequencies = f;
  traces.valueUnit = "V";
  traces.traces = {{"a", a, pa}, {"b", b, pb}};
  const PlotFigure figure = buildTracesFigure(traces, PlotSettings{});
  const PlotPanel& p = figure.panels[0];
  ASSERT_EQ(p.curves[0].peaks.size(), 1u);
  ASSERT_EQ(p.curves[1].peaks.size(), 1u);
  EXPECT_EQ(p.curves[1].peaks[0].label, "70 Hz");
  EXPECT_EQ(p.curves[1].peaks[0].valueLabel, "6 V");
  EXPECT_NEAR(p.curves[1].peaks[0].at.x, toPixel(p.frequencyAxis, 70.0), 1e-9);
  const std::string svg = figureSvg(figure);
  // The marker's text joins both labels with a comma and takes the fill of its own trace, the
  // second palette colour.
  EXPECT_NE(svg.find("fill=\"#d25000\">70 Hz, 6 V</text>"), std::string::npos);
  PlotSettings none;
  none.showPeaks = false;
  // The peaks are still in the input; the setting alone keeps them out of the model.
  EXPECT_TRUE(buildTracesFigure(traces, none).panels[0].curves[0].peaks.empty());
}

TEST(PanelFrame, ZoomsOnePanelsRectangle) {
  const std::vector<double> f = frequencies(101, 10.0);
  const std::vector<double> magnitude(f.size(), 1.0), phase(f.size(), 0.0);
  const PlotFigure figure = buildBodeFigure(bodeOf(f, magnitude, phase), PlotSettings{});
  const PlotPanel& p = figure.panels[1];
  // The panel is turned into the form that zoomToRectangle works on, so the pixels of the
  // rectangle are read with this panel's axes. The corners are computed from 200 and 400 Hz, which
  // the zoom must recover.
  const PlotSettings zoomed = zoomToRectangle(panelFrame(figure, p), PlotSettings{},
                                              {toPixel(p.frequencyAxis, 200.0), toPixel(p.valueAxis, 90.0)},
                                              {toPixel(p.frequencyAxis, 400.0), toPixel(p.valueAxis, -90.0)});
  // The optional has to hold a range before it is dereferenced below.
  ASSERT_TRUE(zoomed.frequencyRange.has_value());
  EXPECT_NEAR(zoomed.frequencyRange->low, 200.0, 1e-9);
  EXPECT_NEAR(zoomed.frequencyRange->high, 400.0, 1e-9);
  // Building again with the zoomed settings must move both panels, although the rectangle was
  // drawn in the lower one.
  const PlotFigure again = buildBodeFigure(bodeOf(f, magnitude, phase), zoomed);
  EXPECT_NEAR(again.panels[0].frequencyAxis.low, 200.0, 1e-9);
  EXPECT_NEAR(again.panels[1].frequencyAxis.high, 400.0, 1e-9);
}

TEST(FigureSvg, IsValidForXmllint) {
  // The check depends on an external program, so it is skipped and not failed on a machine without
  // it.
  if (::access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  const std::vector<double> f = frequencies(300, 3.0);
  std::vector<double> magnitude(f.size()), phase(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    magnitude[i] = 1.0 / (1.0 + 0.01 * i);
    // The remainder lies above -360 and up to 0, so the phase lies above -180 and up to 180: index
    // 0 gives 180 and index 100 gives -200 + 180 = -20.
    phase[i] = std::fmod(-2.0 * static_cast<double>(i), 360.0) + 180.0;
  }
  BodeTraces traces = bodeOf(f, magnitude, phase);
  traces.title = "H1 <force & \"accel\">";
  // The name holds a control character that XML 1.0 forbids even when escaped, and a byte that
  // occurs in no valid UTF-8. The writer therefore has to replace or drop bytes, beyond escaping
  // the markup characters of the title.
  traces.traces[0].name = std::string("a\x01b \xff");
  const test::TempDir dir;
  const std::string path = dir.file("bode.svg");
  PlotSettings settings;
  settings.width = 2400;
  settings.height = 1400;
  // The file has to be complete before the next step, or xmllint would report a missing file
  // instead of a malformed one.
  ASSERT_EQ(writeFigureSvg(path, buildBodeFigure(traces, settings)), OutputFile::Status::ok);
  // With --noout xmllint just parses the document; a nonzero exit status means it is not well
  // formed, and its messages go into the failure text.
  const test::ProgramResult lint = test::runProgram("/usr/bin/xmllint", {"--noout", path});
  EXPECT_EQ(lint.exitStatus, 0) << lint.standardError;
  // The directory does not exist and is not created by the writer, so opening fails, and that is
  // reported as a status of its own.
  EXPECT_EQ(writeFigureSvg(dir.file("missing/bode.svg"), buildBodeFigure(traces, settings)),
            OutputFile::Status::openFailed);
}

}  // namespace
}  // namespace tavelo
