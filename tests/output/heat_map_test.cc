// The heat map: the accumulator keeps per cell the largest value of its segments and bins
// (a short event survives every merge of columns), never uses more columns than the
// area's width, maps bins to rows; the picture clips to the dB range on viridis, lays out
// the time of the segments, reads out the cell under the pointer; its SVG is valid.

#include "output/heat_map.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/colour_map.h"
#include "output/heat_map_accumulator.h"
#include "output/plot_svg.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();

HeatMapSettings small() {
  HeatMapSettings s;
  s.width = 400;
  s.height = 300;
  return s;
}

// Segments of a flat floor with one event: `value` at one bin in one segment.
struct Event {
  std::size_t segment;
  std::size_t bin;
  double value;
};

HeatMapAccumulator fed(const HeatMapSettings& settings, std::size_t nfft, std::size_t segments, Event event) {
  HeatMapAccumulator cells(settings, nfft, 1000.0);
  std::vector<double> values(nfft / 2 + 1, 1.0);
  for (std::size_t s = 0; s < segments; ++s) {
    values[event.bin] = s == event.segment ? event.value : 1.0;
    cells.add(0.128 + 0.112 * static_cast<double>(s), values);
  }
  return cells;
}

// The row that a linear axis gives a frequency: an independent statement of the mapping.
int rowOf(const HeatMapAccumulator& cells, double f) {
  const PlotRange r = cells.frequencyRange();
  return std::clamp(static_cast<int>(std::floor((f - r.low) / (r.high - r.low) * cells.rows())), 0, cells.rows() - 1);
}

TEST(HeatMapAccumulator, HasTheAreasPixels) {
  const HeatMapAccumulator cells(small(), 256, 1000.0);
  const PlotRect area = heatMapArea(400, 300);
  EXPECT_EQ(cells.area().width, area.width);
  EXPECT_EQ(cells.capacity(), static_cast<int>(area.width));
  EXPECT_EQ(cells.rows(), static_cast<int>(area.height));
  EXPECT_EQ(cells.columns(), 0);
  EXPECT_EQ(cells.largest(), kNone);
  EXPECT_EQ(cells.frequencyRange(), (PlotRange{0.0, 500.0}));
  // The area lies inside the picture with room for the labels and the colour bar.
  EXPECT_GT(area.left, 40.0);
  EXPECT_LT(area.right(), 400.0 - 80.0);
}

// perCapacity times the columns of the area, plus `extra` segments.
struct MergeCase {
  const char* name;
  double perCapacity;
  std::size_t extra;
};

class ShortEvent : public testing::TestWithParam<MergeCase> {};

// Wherever a one-segment event falls, after any number of merges its cell keeps it, the
// columns in use stay within the area, and no other cell of its row holds it.
TEST_P(ShortEvent, SurvivesEveryMerge) {
  const HeatMapSettings settings = small();
  const int capacity = HeatMapAccumulator(settings, 256, 1000.0).capacity();
  const std::size_t n = static_cast<std::size_t>(GetParam().perCapacity * capacity) + GetParam().extra;
  for (const std::size_t at : {std::size_t{0}, n / 3, n - 1}) {
    const HeatMapAccumulator cells = fed(settings, 256, n, {at, 40, 1e6});
    EXPECT_EQ(cells.segments(), n);
    EXPECT_LE(cells.columns(), cells.capacity());
    EXPECT_EQ(static_cast<std::size_t>(cells.columns()),
              (n + cells.segmentsPerColumn() - 1) / cells.segmentsPerColumn());
    if (n > static_cast<std::size_t>(capacity)) {
      EXPECT_GT(cells.columns(), cells.capacity() / 2);
    }
    const int row = rowOf(cells, 40 * 1000.0 / 256);
    const int column = static_cast<int>(at / cells.segmentsPerColumn());
    EXPECT_EQ(cells.cell(column, row), 1e6f) << "event at segment " << at;
    for (int c = 0; c < cells.columns(); ++c)
      if (c != column) {
        EXPECT_EQ(cells.cell(c, row), 1.0f) << c;
      }
    EXPECT_EQ(cells.largest(), 1e6f);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ShortEvent,
                         testing::Values(MergeCase{"One", 0.0, 1}, MergeCase{"FewerThanColumns", 0.5, 3},
                                         MergeCase{"Exactly", 1.0, 0}, MergeCase{"OneMore", 1.0, 1},
                                         MergeCase{"ThreeTimesAndSome", 3.0, 7}, MergeCase{"ElevenTimes", 11.0, 5}),
                         [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Merging by doubling gives exactly what grouping the segments by the final count per
// column would: each cell the largest of its segments' values over its row's bins.
TEST(HeatMapAccumulator, MergedCellsAreTheLargestOfTheirSegmentsAndBins) {
  const HeatMapSettings settings = small();
  const std::size_t nfft = 2048;  // more bins than rows
  HeatMapAccumulator cells(settings, nfft, 8000.0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const std::size_t n = 5 * static_cast<std::size_t>(cells.capacity()) + 13;
  std::vector<std::vector<double>> segments(n, std::vector<double>(nfft / 2 + 1));
  for (std::size_t s = 0; s < n; ++s) {
    for (double& v : segments[s]) v = uniform(random);
    cells.add(static_cast<double>(s), segments[s]);
  }
  const std::size_t m = cells.segmentsPerColumn();
  EXPECT_EQ(m, 8u);  // 1, 2, 4, 8: three merges
  std::vector<float> expected(static_cast<std::size_t>(cells.columns()) * cells.rows(), kNone);
  for (std::size_t s = 0; s < n; ++s) {
    for (std::size_t b = 0; b < segments[s].size(); ++b) {
      const int r = rowOf(cells, static_cast<double>(b) * 8000.0 / nfft);
      float& e = expected[(s / m) * cells.rows() + static_cast<std::size_t>(r)];
      e = std::max(e, static_cast<float>(segments[s][b]));
    }
  }
  for (int c = 0; c < cells.columns(); ++c)
    for (int r = 0; r < cells.rows(); ++r)
      ASSERT_EQ(cells.cell(c, r), expected[static_cast<std::size_t>(c) * cells.rows() + r]) << c << "," << r;
}

TEST(HeatMapAccumulator, AKnownCountFixesTheSegmentsPerColumn) {
  HeatMapSettings settings = small();
  const int capacity = HeatMapAccumulator(settings, 64, 1000.0).capacity();
  settings.expectedSegments = 3 * static_cast<std::size_t>(capacity) + 1;
  const HeatMapAccumulator cells = fed(settings, 64, settings.expectedSegments, {5, 3, 9.0});
  EXPECT_EQ(cells.segmentsPerColumn(), 4u);
  EXPECT_EQ(cells.columns(), static_cast<int>((settings.expectedSegments + 3) / 4));
  EXPECT_EQ(cells.cell(1, rowOf(cells, 3 * 1000.0 / 64)), 9.0f);
}

TEST(HeatMapAccumulator, SparseBinsFillTheirRowsByTheNearest) {
  // 9 bins over 0..400 Hz on a few hundred rows: every row holds the bin nearest it.
  const std::vector<double> f = {0, 50, 100, 150, 200, 250, 300, 350, 400};
  HeatMapAccumulator cells(small(), f);
  std::vector<double> values(f.size());
  for (std::size_t k = 0; k < f.size(); ++k) values[k] = static_cast<double>(k + 1);
  cells.add(0.5, values);
  for (int r = 0; r < cells.rows(); ++r) {
    const double centre = 400.0 * (r + 0.5) / cells.rows();
    const double nearest = std::round(centre / 50.0);
    EXPECT_EQ(cells.cell(0, r), static_cast<float>(nearest + 1)) << r;
  }
}

TEST(HeatMapAccumulator, LogFrequencyRowsStartAboveZeroAndRiseByRatio) {
  HeatMapSettings settings = small();
  settings.logFrequency = true;
  HeatMapAccumulator cells(settings, 1024, 1024.0);  // bins every 1 Hz, 0 to 512 Hz
  EXPECT_EQ(cells.frequencyRange(), (PlotRange{1.0, 512.0}));
  std::vector<double> values(513, 1.0);
  values[0] = 1e9;  // 0 Hz has no place on a log axis
  values[10] = 5.0;
  cells.add(0.0, values);
  EXPECT_EQ(cells.largest(), 5.0f);
  const int row = static_cast<int>(std::floor(std::log10(10.0) / std::log10(512.0) * cells.rows()));
  EXPECT_EQ(cells.cell(0, row), 5.0f);
}

TEST(HeatMapAccumulator, AChosenFrequencyRangeTakesOnlyItsBins) {
  HeatMapSettings settings = small();
  settings.frequencyRange = PlotRange{200.0, 100.0};  // reversed: turned round
  HeatMapAccumulator cells(settings, 1000, 1000.0);   // bins every 1 Hz
  EXPECT_EQ(cells.frequencyRange(), (PlotRange{100.0, 200.0}));
  std::vector<double> values(501, 1.0);
  values[400] = 1e6;  // outside the range
  values[150] = 5.0;
  cells.add(0.0, values);
  EXPECT_EQ(cells.largest(), 5.0f);
  EXPECT_EQ(cells.cell(0, rowOf(cells, 150.0)), 5.0f);
}

TEST(HeatMapAccumulator, ValuesThatAreNotFiniteAreLeftOut) {
  HeatMapAccumulator cells(small(), 8, 8.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  cells.add(0.0, std::vector<double>{nan, nan, nan, nan, nan});
  cells.add(1.0, std::vector<double>{inf, 2.0, nan, 3.0, -inf});
  EXPECT_EQ(cells.largest(), 3.0f);
  EXPECT_EQ(cells.cell(0, 0), kNone);
  // A short spectrum fills the bins it has.
  cells.add(2.0, std::vector<double>{7.0});
  EXPECT_EQ(cells.largest(), 7.0f);
}

HeatMapLabels labelsOf(double range) {
  HeatMapLabels labels;
  labels.dbRange = range;
  return labels;
}

TEST(HeatMap, LevelsClipToTheRangeBelowTheLargest) {
  const std::vector<double> f = {0, 100, 200, 300};
  HeatMapAccumulator cells(small(), f);
  cells.add(0.5, std::vector<double>{1.0, 1e-3, 1e-12, 0.0});
  const HeatMap wide = buildHeatMap(cells, labelsOf(100.0));
  EXPECT_EQ(wide.levelAxis.high, 0.0);
  EXPECT_EQ(wide.levelAxis.low, -100.0);
  EXPECT_EQ(wide.columns, 1);
  const auto at = [&](const HeatMap& map, double frequency) {
    const int row = map.rows - 1 - rowOf(cells, frequency);
    return map.cells[static_cast<std::size_t>(row)];
  };
  EXPECT_EQ(at(wide, 0.0), 255);
  EXPECT_EQ(at(wide, 100.0), 179);  // -30 dB: 70 of 100 dB up the scale
  EXPECT_EQ(at(wide, 200.0), 0);    // -120 dB: below the range
  EXPECT_EQ(at(wide, 299.0), 0);    // zero has no level
  const HeatMap narrow = buildHeatMap(cells, labelsOf(20.0));
  EXPECT_EQ(narrow.levelAxis.low, -20.0);
  EXPECT_EQ(at(narrow, 100.0), 0);
  EXPECT_EQ(narrow.levelTitle, "dB re 1 V^2/Hz");
}

TEST(HeatMap, DecibelsOfAMagnitudeAgainstItsReference) {
  const std::vector<double> f = {0, 100};
  HeatMapAccumulator cells(small(), f);
  cells.add(0.5, std::vector<double>{2e-5, 2e-4});
  HeatMapLabels labels;
  labels.power = false;
  labels.dbReference = 2e-5;
  labels.levelTitle = "dB re 2e-05 Pa";
  const HeatMap map = buildHeatMap(cells, labels);
  EXPECT_NEAR(map.levelAxis.high, 20.0, 1e-5);  // the cells hold floats
  EXPECT_NEAR(map.levels.back(), 0.0f, 1e-5);   // the bottom row, 0 Hz: 2e-5 Pa is 0 dB
}

TEST(HeatMap, TheTimeAxisSpansTheSegmentsAroundTheirCentres) {
  const HeatMapAccumulator cells = fed(small(), 256, 10, {3, 5, 10.0});
  const HeatMap map = buildHeatMap(cells, HeatMapLabels{});
  EXPECT_NEAR(map.timeAxis.low, 0.128 - 0.056, 1e-12);
  EXPECT_NEAR(map.timeAxis.high, 0.128 + 9.5 * 0.112, 1e-12);
  EXPECT_EQ(map.timeAxis.title, "Time [s]");
  EXPECT_EQ(map.columns, 10);
  // The segment's centre is the middle of its column.
  EXPECT_NEAR(toPixel(map.timeAxis, 0.128 + 3 * 0.112), map.area.left + 3.5 * map.area.width / 10, 1e-9);
  const double y = toPixel(map.frequencyAxis, 5 * 1000.0 / 256);
  const std::string readout = heatMapReadout(map, map.area.left + 3.5 * map.area.width / 10, y);
  EXPECT_EQ(readout.substr(0, 9), "0.464 s  ");
  EXPECT_NE(readout.find("10 dB re 1 V^2/Hz"), std::string::npos) << readout;
  EXPECT_EQ(heatMapReadout(map, 1.0, 1.0), "");
}

TEST(HeatMap, ResizedKeepsTheCellsAndMovesTheAxes) {
  const HeatMapAccumulator cells = fed(small(), 256, 10, {3, 5, 10.0});
  const HeatMap map = buildHeatMap(cells, HeatMapLabels{});
  const HeatMap wide = resizedHeatMap(map, 1000, 600);
  EXPECT_EQ(wide.cells, map.cells);
  EXPECT_EQ(wide.area.width, heatMapArea(1000, 600).width);
  EXPECT_EQ(wide.timeAxis.low, map.timeAxis.low);
  EXPECT_EQ(wide.timeAxis.pixelHigh, wide.area.right());
  EXPECT_EQ(wide.frequencyAxis.pixelLow, wide.area.bottom());
  EXPECT_EQ(wide.colourBar.left, wide.area.right() + 16.0);
  // The same segment's time at the middle of its (wider) column.
  EXPECT_NEAR(toPixel(wide.timeAxis, 0.128 + 3 * 0.112), wide.area.left + 3.5 * wide.area.width / 10, 1e-9);
  const HeatMap back = resizedHeatMap(wide, 400, 300);
  EXPECT_EQ(back.area.left, map.area.left);
  EXPECT_EQ(back.timeAxis.ticks, map.timeAxis.ticks);
  EXPECT_EQ(back.levelAxis.ticks, map.levelAxis.ticks);
}

TEST(HeatMap, WithoutSegmentsSaysSo) {
  const HeatMapAccumulator cells(small(), 64, 100.0);
  const HeatMap map = buildHeatMap(cells, HeatMapLabels{});
  EXPECT_EQ(map.columns, 0);
  EXPECT_EQ(map.note, "No values to show");
  EXPECT_NE(heatMapSvg(map).find("No values to show"), std::string::npos);
}

TEST(Viridis, ThePublishedEndsAndARisingLightness) {
  const auto& map = viridis();
  EXPECT_EQ(map.front(), (PlotColour{0x44, 0x01, 0x54}));
  EXPECT_EQ(map[128], (PlotColour{0x21, 0x91, 0x8c}));
  EXPECT_EQ(map.back(), (PlotColour{0xfd, 0xe7, 0x25}));
  // CIE L* of sRGB: perceptually uniform means it rises steadily from entry to entry.
  const auto lightness = [](PlotColour c) {
    const auto linear = [](double v) {
      v /= 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
  };
  for (std::size_t k = 8; k < kViridisSize; k += 8) {
    const double step = lightness(map[k]) - lightness(map[k - 8]);
    EXPECT_GT(step, 2.0) << k;
    EXPECT_LT(step, 4.0) << k;
  }
}

TEST(HeatMapSvg, IsValidForXmllintAndEmbedsTheCells) {
  if (::access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  HeatMapAccumulator cells = fed(small(), 128, 700, {350, 20, 1e3});
  HeatMapLabels labels;
  labels.title = "Run-up <&> \"test\"";
  const std::string svg = heatMapSvg(buildHeatMap(cells, labels));
  EXPECT_NE(svg.find("xlink:href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_NE(svg.find("dB re 1 V^2/Hz"), std::string::npos);
  const test::TempDir dir;
  const std::string path = dir.file("map.svg");
  ASSERT_EQ(writeHeatMapSvg(path, buildHeatMap(cells, labels)), OutputFile::Status::ok);
  const test::ProgramResult lint = test::runProgram("/usr/bin/xmllint", {"--noout", path});
  EXPECT_EQ(lint.exitStatus, 0) << lint.standardError;
}

}  // namespace
}  // namespace tavelo
