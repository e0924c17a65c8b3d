// The plot's layout on real spectra at every size: label boxes that cover nothing and stay
// inside the area, enough ticks, a dB axis within its range, the log axis from the first
// bin above 0 Hz, markers on the drawn curve and labels with the digits that tell them
// apart.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/plot_axis.h"
#include "output/plot_model.h"
#include "spectrum/peaks.h"
#include "spectrum/spectral_density.h"

namespace tavelo {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Case {
  std::string name;
  SpectralResult result;
  std::vector<PlotPeak> peaks;
};

std::vector<double> bridgeStrain() {
  std::ifstream in(std::string(TAVELO_SOURCE_DIR) + "/examples/bridge.dat");
  std::vector<double> column;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.find(':') != std::string::npos) continue;
    std::istringstream fields(line);
    double time = 0.0;
    double strain = 0.0;
    if (fields >> time >> strain) column.push_back(strain);
  }
  return column;
}

Case caseOf(std::string name, const std::vector<double>& samples, double fs) {
  SpectralOptions options = periodogramDefaults();
  options.samplingFrequency = fs;
  SpectralOutcome outcome = periodogram(samples.data(), samples.size(), options);
  EXPECT_TRUE(outcome.result) << outcome.error;
  Case c{std::move(name), std::move(*outcome.result), {}};
  for (const Peak& peak : findPeaks(c.result, 10)) c.peaks.push_back({peak.frequency, peak.value});
  return c;
}

// A small noise of our own, the same on every run.
double noise(unsigned& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> out;
    const std::vector<double> bridge = bridgeStrain();
    EXPECT_GT(bridge.size(), 900u);
    out.push_back(caseOf("bridge", bridge, 100.0));
    // Eight tones of 2^20 samples at 25.6 kHz, from 50 Hz to 12 kHz, in a little noise.
    std::vector<double> multitone(std::size_t{1} << 20);
    unsigned state = 7;
    const double tones[] = {50.0, 120.5, 999.0, 1000.5, 3120.0, 6000.0, 6001.0, 12000.0};
    for (std::size_t i = 0; i < multitone.size(); ++i) {
      double v = 0.01 * noise(state);
      for (std::size_t k = 0; k < 8; ++k)
        v += (1.0 + static_cast<double>(k)) * std::sin(2.0 * kPi * tones[k] * static_cast<double>(i) / 25600.0);
      multitone[i] = v;
    }
    out.push_back(caseOf("multitone", multitone, 25600.0));
    // Two tones over 2^21 samples, with an offset the constant detrend takes away.
    std::vector<double> twoTone(std::size_t{1} << 21);
    for (std::size_t i = 0; i < twoTone.size(); ++i) {
      const double t = static_cast<double>(i) / 25600.0;
      twoTone[i] = 3.0 + std::sin(2.0 * kPi * 3120.0 * t) + 0.5 * std::sin(2.0 * kPi * 7777.7 * t);
    }
    out.push_back(caseOf("two-tone", twoTone, 25600.0));
    return out;
  }();
  return all;
}

bool overlaps(const PlotRect& a, const PlotRect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool inside(const PlotRect& outer, const PlotRect& box) {
  return box.left >= outer.left && box.right() <= outer.right() && box.top >= outer.top &&
         box.bottom() <= outer.bottom();
}

std::size_t labelled(const PlotAxis& axis) {
  return static_cast<std::size_t>(
      std::count_if(axis.ticks.begin(), axis.ticks.end(), [](const PlotTick& t) { return !t.label.empty(); }));
}

TEST(PlotLayout, EveryPlotOfTheTableKeepsItsLabelsApartAndItsAxesReadable) {
  const int sizes[][2] = {{300, 200}, {400, 250}, {640, 480}, {1200, 700}, {2400, 1400}, {4000, 2500}};
  for (const Case& c : cases()) {
    PlotSpectrum spectrum;
    spectrum.frequencies = c.result.frequencies;
    spectrum.values = c.result.values;
    spectrum.title = c.name;
    spectrum.valueName = "PSD";
    spectrum.valueUnit = "V^2/Hz";
    spectrum.power = true;
    for (const auto& size : sizes) {
      for (const bool decibels : {false, true}) {
        for (const bool logarithmic : {false, true}) {
          PlotSettings settings;
          settings.width = size[0];
          settings.height = size[1];
          settings.decibels = decibels;
          settings.logFrequency = logarithmic;
          const Plot plot = buildPlot(spectrum, settings, c.peaks);
          const std::string where = c.name + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                    (decibels ? " dB" : "") + (logarithmic ? " log" : "");
          const PlotRect picture{0.0, 0.0, static_cast<double>(plot.width), static_cast<double>(plot.height)};
          const std::vector<PlotRect> ticks = tickLabelBoxes(plot);
          for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_TRUE(inside(picture, ticks[i])) << where << " tick label " << i;
            for (std::size_t j = i + 1; j < ticks.size(); ++j)
              EXPECT_FALSE(overlaps(ticks[i], ticks[j])) << where << " tick labels " << i << " " << j;
          }
          EXPECT_GE(plot.frequencyAxis.ticks.size(), 4u) << where;
          EXPECT_GE(plot.valueAxis.ticks.size(), 4u) << where;
          EXPECT_GE(labelled(plot.valueAxis), 4u) << where;
          // Six decades in 300 pixels have room for three labels.
          if (size[0] >= 400) {
            EXPECT_GE(labelled(plot.frequencyAxis), logarithmic ? 3u : 4u) << where;
          }
          if (decibels) {
            EXPECT_LE(plot.valueAxis.high - plot.valueAxis.low, settings.dbRange + 1e-9) << where;
          }
          if (logarithmic) {
            EXPECT_EQ(plot.frequencyAxis.low, c.result.frequencies[1]) << where;
          }
          // Font and lines grow with the picture, never below the 1200x700 sizes.
          EXPECT_DOUBLE_EQ(plot.fontSize, kPlotFontSize * plotScale(size[0], size[1])) << where;

          ASSERT_FALSE(plot.peaks.empty()) << where;
          const bool anyLabel = plot.peaks.front().labelBox.has_value();
          if (size[0] >= 1200) {
            EXPECT_TRUE(anyLabel) << where;
          }
          std::vector<std::string> texts;
          for (std::size_t i = 0; i < plot.peaks.size(); ++i) {
            const PlotMarker& a = plot.peaks[i];
            EXPECT_TRUE(plot.area.contains(a.at.x, a.at.y)) << where << " marker " << i;
            ASSERT_EQ(a.labelBox.has_value(), anyLabel) << where << " marker " << i;
            texts.push_back(a.label);
            if (!anyLabel) continue;
            EXPECT_TRUE(inside(plot.area, *a.labelBox)) << where << " label " << a.label;
            for (const PlotRect& t : ticks) EXPECT_FALSE(overlaps(t, *a.labelBox)) << where << " label " << a.label;
            for (std::size_t j = i + 1; j < plot.peaks.size(); ++j)
              EXPECT_FALSE(overlaps(*a.labelBox, *plot.peaks[j].labelBox))
                  << where << " labels " << a.label << " and " << plot.peaks[j].label;
            for (const PlotText& line : a.labelLines)
              EXPECT_TRUE(inside(*a.labelBox, plotTextBox(line, plot.fontSize))) << where << " " << line.text;
          }
          std::sort(texts.begin(), texts.end());
          EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end()) << where << " two labels alike";
        }
      }
    }
  }
}

TEST(PlotLayout, NeighbouringMaximaReadApart) {
  // 6000 Hz and 6001 Hz at 0.0244 Hz bins: never both "6 kHz". On the whole axis they
  // share a pixel and the larger marker stands for both; zoomed in, each has its own.
  const Case& multitone = cases()[1];
  PlotSpectrum spectrum;
  spectrum.frequencies = multitone.result.frequencies;
  spectrum.values = multitone.result.values;
  spectrum.power = true;
  const auto labelsOf = [&](const PlotSettings& settings) {
    std::vector<std::string> texts;
    for (const PlotMarker& m : buildPlot(spectrum, settings, multitone.peaks).peaks) texts.push_back(m.label);
    return texts;
  };
  const std::vector<std::string> whole = labelsOf(PlotSettings{});
  EXPECT_NE(std::find(whole.begin(), whole.end(), "6001 Hz"), whole.end()) << ::testing::PrintToString(whole);
  EXPECT_NE(std::find(whole.begin(), whole.end(), "1000.5 Hz"), whole.end()) << ::testing::PrintToString(whole);
  EXPECT_EQ(std::find(whole.begin(), whole.end(), "6000 Hz"), whole.end()) << ::testing::PrintToString(whole);
  PlotSettings zoomed;
  zoomed.frequencyRange = PlotRange{5990.0, 6010.0};
  EXPECT_EQ(labelsOf(zoomed), (std::vector<std::string>{"6001 Hz", "6000 Hz"}));
  zoomed.frequencyRange = PlotRange{990.0, 1010.0};
  const std::vector<std::string> near = labelsOf(zoomed);
  EXPECT_NE(std::find(near.begin(), near.end(), "999 Hz"), near.end()) << ::testing::PrintToString(near);
  EXPECT_NE(std::find(near.begin(), near.end(), "1000.5 Hz"), near.end()) << ::testing::PrintToString(near);
}

TEST(PlotLayout, ADecibelAxisKeepsItsRangeBelowTheTop) {
  // A detrended 0 Hz bin at 1e-29 beside values near 1: the axis stops 100 dB (or the
  // range asked for) below the top, and the near-zero bin is drawn at the floor.
  std::vector<double> f;
  std::vector<double> v;
  for (int i = 0; i < 200; ++i) {
    f.push_back(i * 0.5);
    v.push_back(i == 0 ? 1e-29 : 0.5 + 0.4 * std::sin(i * 0.3));
  }
  PlotSpectrum spectrum;
  spectrum.frequencies = f;
  spectrum.values = v;
  spectrum.power = true;
  for (const double range : {100.0, 60.0, 35.0, 7.0}) {
    PlotSettings settings;
    settings.decibels = true;
    settings.dbRange = range;
    const Plot plot = buildPlot(spectrum, settings);
    EXPECT_NEAR(plot.valueAxis.high, 0.0, 1e-9) << range;
    EXPECT_LE(plot.valueAxis.high - plot.valueAxis.low, range + 1e-9) << range;
    EXPECT_GT(plot.valueAxis.high - plot.valueAxis.low, range * 0.6) << range;
    EXPECT_GE(plot.valueAxis.ticks.size(), 4u) << range;
    EXPECT_NEAR(plot.curve.front().y, plot.area.bottom(), 4.0 * plot.area.height) << range;
    EXPECT_GE(plot.curve.front().y, plot.area.bottom()) << range;
  }
  // A range the data do not fill changes nothing.
  PlotSettings settings;
  settings.decibels = true;
  settings.dbRange = 400.0;
  EXPECT_LT(buildPlot(spectrum, settings).valueAxis.low, -280.0);
}

TEST(PlotLayout, TheMarkerSitsOnTheCurveAsDrawn) {
  // 100000 bins over 1200 pixels: many per column. The peak's value stands 6 dB above its
  // bin (an interpolated height); its marker stands at the column's highest drawn point,
  // its bin's.
  std::vector<double> f;
  std::vector<double> v;
  for (int i = 0; i < 100000; ++i) {
    f.push_back(i * 0.1);
    v.push_back(1.0 + 0.5 * std::sin(i * 0.37) + (i == 54321 ? 20.0 : 0.0));
  }
  PlotSpectrum spectrum;
  spectrum.frequencies = f;
  spectrum.values = v;
  const std::vector<PlotPeak> peaks = {{5432.1, 42.0}};
  const Plot plot = buildPlot(spectrum, PlotSettings{}, peaks);
  ASSERT_EQ(plot.peaks.size(), 1u);
  const double x = plot.peaks[0].at.x;
  double top = plot.area.bottom();
  for (const PlotPoint& p : plot.curve)
    if (std::abs(p.x - x) <= 0.5) top = std::min(top, p.y);
  EXPECT_NEAR(plot.peaks[0].at.y, top, 1e-9);
  EXPECT_NEAR(plot.peaks[0].at.y, toPixel(plot.valueAxis, v[54321]), 1e-6);
  EXPECT_EQ(plot.peaks[0].label, "5432.1 Hz");
  EXPECT_EQ(plot.peaks[0].valueLabel, "42");
}

TEST(PlotLayout, CrowdedMarkersAllKeepALabelOrNoneDoes) {
  // Forty peaks side by side, in dB of m/s^2 (long value labels): where not every full
  // label finds room, every marker gets its frequency alone, or none a label; the
  // markers stay.
  std::vector<double> f;
  std::vector<double> v;
  std::vector<PlotPeak> peaks;
  for (int i = 0; i < 400; ++i) {
    f.push_back(i);
    v.push_back(i % 10 == 5 ? 2.0 + i * 0.001 : 0.1);
    if (i % 10 == 5) peaks.push_back({static_cast<double>(i), v.back()});
  }
  PlotSpectrum spectrum;
  spectrum.frequencies = f;
  spectrum.values = v;
  spectrum.valueUnit = "m/s^2";
  // The lines each label has: none, the frequency alone, or the value above it.
  const struct {
    int width;
    std::size_t lines;
  } sizes[] = {{300, 0}, {800, 0}, {1200, 1}, {4000, 2}};
  for (const auto& size : sizes) {
    PlotSettings settings;
    settings.decibels = true;
    settings.width = size.width;
    settings.height = 300;
    const Plot plot = buildPlot(spectrum, settings, peaks);
    // At 300 pixels the markers would overlap: the larger of two stands for both.
    if (size.width == 300) {
      EXPECT_LT(plot.peaks.size(), peaks.size());
    } else {
      ASSERT_EQ(plot.peaks.size(), peaks.size()) << size.width;
    }
    ASSERT_FALSE(plot.peaks.empty());
    for (const PlotMarker& m : plot.peaks) {
      EXPECT_EQ(m.labelBox.has_value(), size.lines > 0) << size.width;
      EXPECT_EQ(m.labelLines.size(), size.lines) << size.width;
      if (size.lines == 1) {
        EXPECT_EQ(m.labelLines[0].text, m.label);
      }
    }
  }
}

}  // namespace
}  // namespace tavelo
