// Thinning the curve: every pixel column keeps exactly the extremes that drawing every
// point would reach, on linear and logarithmic axes, with unusable values among them, the
// visible points and their neighbours as a plain restatement in this file selects them;
// and one tall spike among 2^23 points shows at every width and zoom.

#include "output/plot_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "output/plot_model.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Extremes {
  double low = INFINITY;
  double high = -INFINITY;
  std::size_t first = SIZE_MAX;
  std::size_t last = 0;
  friend bool operator==(const Extremes&, const Extremes&) = default;
};

// The extremes per pixel column of the given points (indices into values).
std::map<long long, Extremes> columnExtremes(const std::vector<std::size_t>& points, std::size_t begin, std::size_t end,
                                             const std::vector<double>& frequencies, const std::vector<double>& values,
                                             const PlotAxis& axis) {
  std::map<long long, Extremes> columns;
  for (std::size_t k = begin; k < end; ++k) {
    const std::size_t i = points[k];
    const auto column = static_cast<long long>(std::floor(toPixel(axis, frequencies[i]) - axis.pixelLow));
    Extremes& e = columns[column];
    e.low = std::min(e.low, values[i]);
    e.high = std::max(e.high, values[i]);
    e.first = std::min(e.first, i);
    e.last = std::max(e.last, i);
  }
  return columns;
}

struct Spectrum {
  std::vector<double> frequencies;
  std::vector<double> values;
};

// Frequencies on a grid that no pixel boundary meets exactly; noise with some values
// that cannot be drawn.
Spectrum noisySpectrum(std::size_t count, unsigned seed) {
  Spectrum s;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> noise(0.0, 1.0);
  for (std::size_t i = 0; i < count; ++i) {
    s.frequencies.push_back(0.013 + 0.37 * static_cast<double>(i));
    double v = noise(random);
    const std::uint64_t pick = random() % 50;
    if (pick == 0) v = NAN;
    if (pick == 1) v = INFINITY;
    if (pick == 2) v = 0.0;
    s.values.push_back(v);
  }
  return s;
}

// The selection written out plainly, sharing no code with plot_curve.cc: a point is
// visible when its frequency lies in [low, high] and usable when its value is finite
// (above zero for decibels) and its frequency finite (above zero on a logarithmic
// axis); the neighbours are the nearest usable points below low and above high.
CurveSelection referenceSelection(const std::vector<double>& frequencies, const std::vector<double>& values,
                                  const PlotAxis& axis, bool positiveOnly) {
  const std::size_t count = std::min(frequencies.size(), values.size());
  const auto usable = [&](std::size_t i) {
    const double f = frequencies[i];
    const double v = values[i];
    if (std::isnan(v) || std::isinf(v) || std::isnan(f) || std::isinf(f)) return false;
    if (positiveOnly && v <= 0.0) return false;
    return !(axis.logarithmic && f <= 0.0);
  };
  CurveSelection s;
  std::size_t before = SIZE_MAX;
  std::size_t after = SIZE_MAX;
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < count; ++i) {
    if (!usable(i)) continue;
    if (frequencies[i] < axis.low)
      before = i;
    else if (frequencies[i] > axis.high) {
      if (after == SIZE_MAX) after = i;
    } else
      inside.push_back(i);
  }
  if (before != SIZE_MAX) s.kept.push_back(before);
  s.firstVisible = s.kept.size();
  s.kept.insert(s.kept.end(), inside.begin(), inside.end());
  s.lastVisible = s.kept.size();
  if (after != SIZE_MAX) s.kept.push_back(after);
  return s;
}

void expectSameSelection(const CurveSelection& got, const CurveSelection& expected) {
  EXPECT_EQ(got.kept, expected.kept);
  EXPECT_EQ(got.firstVisible, expected.firstVisible);
  EXPECT_EQ(got.lastVisible, expected.lastVisible);
}

// Small spectra where every point is its own pixel column, so the thinned curve keeps
// every usable visible point: both selections must give exactly the expected indices.
struct SelectionCase {
  const char* name;
  std::vector<double> frequencies;
  std::vector<double> values;
  double low;
  double high;
  bool logarithmic;
  bool positiveOnly;
  std::vector<std::size_t> kept;
  std::size_t firstVisible;
  std::size_t lastVisible;
};

class CurveSelectionTable : public testing::TestWithParam<SelectionCase> {};

TEST_P(CurveSelectionTable, KeepsTheVisiblePointsAndTheNearestUsableNeighbours) {
  const SelectionCase& c = GetParam();
  PlotAxis axis;
  axis.low = c.low;
  axis.high = c.high;
  axis.logarithmic = c.logarithmic;
  axis.pixelLow = 84.0;
  axis.pixelHigh = 1084.0;
  const CurveSelection expected{c.kept, c.firstVisible, c.lastVisible};
  expectSameSelection(referenceSelection(c.frequencies, c.values, axis, c.positiveOnly), expected);
  expectSameSelection(selectAllCurvePoints(c.frequencies, c.values, axis, c.positiveOnly), expected);
  // At most one point falls into each column here, so thinning leaves them all.
  expectSameSelection(selectCurvePoints(c.frequencies, c.values, axis, c.positiveOnly), expected);
}

const std::vector<double> kTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<double> kOnes(10, 1.0);

std::vector<double> onesWith(std::initializer_list<std::pair<std::size_t, double>> changes) {
  std::vector<double> v = kOnes;
  for (const auto& [i, value] : changes) v[i] = value;
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CurveSelectionTable,
    testing::Values(
        SelectionCase{"EndsOnPointsAreVisible", kTen, kOnes, 2, 7, false, false, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 7},
        SelectionCase{
            "WholeRangeHasNoNeighbours", kTen, kOnes, 0, 9, false, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 10},
        SelectionCase{"UnusableNeighboursAreSkipped",
                      kTen,
                      onesWith({{1, NAN}, {8, INFINITY}}),
                      2,
                      7,
                      false,
                      false,
                      {0, 2, 3, 4, 5, 6, 7, 9},
                      1,
                      7},
        SelectionCase{"UnusableEndsAreLeftOut",
                      kTen,
                      onesWith({{2, -INFINITY}, {7, NAN}}),
                      2,
                      7,
                      false,
                      false,
                      {1, 3, 4, 5, 6, 8},
                      1,
                      5},
        SelectionCase{"BetweenTwoPointsOnlyTheNeighbours", kTen, kOnes, 3.2, 3.7, false, false, {3, 4}, 1, 1},
        SelectionCase{"BeyondTheDataOnlyTheLastPoint", kTen, kOnes, 20, 30, false, false, {9}, 1, 1},
        SelectionCase{"BeforeTheDataOnlyTheFirstPoint", kTen, kOnes, -5, -1, false, false, {0}, 0, 0},
        SelectionCase{"DecibelsLeaveOutZeroAndBelow",
                      kTen,
                      onesWith({{1, 0.0}, {3, 0.0}, {4, -1.0}, {8, -2.0}}),
                      2,
                      7,
                      false,
                      true,
                      {0, 2, 5, 6, 7, 9},
                      1,
                      5},
        SelectionCase{"NegativeValuesDrawnWithoutDecibels",
                      kTen,
                      onesWith({{3, 0.0}, {4, -1.0}}),
                      2,
                      7,
                      false,
                      false,
                      {1, 2, 3, 4, 5, 6, 7, 8},
                      1,
                      7},
        SelectionCase{"LogarithmicAxisLeavesOutZeroHertz", kTen, kOnes, 0.5, 3, true, false, {1, 2, 3, 4}, 0, 3},
        SelectionCase{"LogarithmicAxisNeighbourAboveZero", kTen, kOnes, 1.5, 3, true, false, {1, 2, 3, 4}, 1, 3},
        SelectionCase{"RepeatedFrequenciesAtTheEnds",
                      {0, 1, 2, 2, 3, 3, 4},
                      {1, 1, 1, 1, 1, 1, 1},
                      2,
                      3,
                      false,
                      false,
                      {1, 2, 3, 4, 5, 6},
                      1,
                      5},
        SelectionCase{"ValuesBeyondTheFrequenciesIgnored",
                      {0, 1, 2, 3},
                      {1, 1, 1, 1, 1, 1},
                      1,
                      2,
                      false,
                      false,
                      {0, 1, 2, 3},
                      1,
                      3},
        SelectionCase{
            "FrequenciesBeyondTheValuesIgnored", {0, 1, 2, 3, 4, 5}, {1, 1, 1}, 1, 4, false, false, {0, 1, 2}, 1, 3}),
    test::RowName{});

struct ThinningCase {
  const char* name;
  std::size_t count;
  double width;
  double low;
  double high;
  bool logarithmic;
  bool positiveOnly;
};

class CurveThinning : public testing::TestWithParam<ThinningCase> {};

TEST_P(CurveThinning, KeepsEveryColumnsExtremesAndTheNeighbours) {
  const ThinningCase& c = GetParam();
  const Spectrum s = noisySpectrum(c.count, static_cast<unsigned>(c.count + c.width));
  PlotAxis axis;
  axis.low = c.low;
  axis.high = c.high;
  axis.logarithmic = c.logarithmic;
  axis.pixelLow = 84.0;
  axis.pixelHigh = 84.0 + c.width;

  const CurveSelection thin = selectCurvePoints(s.frequencies, s.values, axis, c.positiveOnly);
  const CurveSelection all = referenceSelection(s.frequencies, s.values, axis, c.positiveOnly);
  ASSERT_GT(all.lastVisible - all.firstVisible, 0u);
  // The plain path is the restatement exactly.
  expectSameSelection(selectAllCurvePoints(s.frequencies, s.values, axis, c.positiveOnly), all);
  EXPECT_TRUE(std::is_sorted(thin.kept.begin(), thin.kept.end()));
  EXPECT_TRUE(std::adjacent_find(thin.kept.begin(), thin.kept.end()) == thin.kept.end());
  // Every kept point is one that drawing everything would draw.
  EXPECT_TRUE(std::includes(all.kept.begin(), all.kept.end(), thin.kept.begin(), thin.kept.end()));
  EXPECT_EQ(columnExtremes(thin.kept, thin.firstVisible, thin.lastVisible, s.frequencies, s.values, axis),
            columnExtremes(all.kept, all.firstVisible, all.lastVisible, s.frequencies, s.values, axis));
  // The same neighbours beyond both ends, and at most four points a column.
  EXPECT_EQ(thin.firstVisible, all.firstVisible);
  EXPECT_EQ(thin.kept.size() - thin.lastVisible, all.kept.size() - all.lastVisible);
  if (thin.firstVisible == 1) {
    EXPECT_EQ(thin.kept.front(), all.kept.front());
  }
  if (thin.lastVisible < thin.kept.size()) {
    EXPECT_EQ(thin.kept.back(), all.kept.back());
  }
  EXPECT_LE(thin.lastVisible - thin.firstVisible, 4 * static_cast<std::size_t>(c.width + 1));
  for (std::size_t i : thin.kept) {
    EXPECT_TRUE(std::isfinite(s.values[i])) << i;
    if (c.positiveOnly) {
      EXPECT_GT(s.values[i], 0.0) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Axes, CurveThinning,
    testing::Values(ThinningCase{"AllLinear", 100000, 1000, 0.0, 1e9, false, false},
                    ThinningCase{"AllForDecibels", 100000, 317, 0.0, 1e9, false, true},
                    ThinningCase{"ZoomedWithNeighbours", 100000, 1000, 5000.0, 6000.0, false, false},
                    ThinningCase{"FewerPointsThanColumns", 100000, 1200, 1000.0, 1200.0, false, false},
                    ThinningCase{"Logarithmic", 100000, 800, 0.1, 1e9, true, false},
                    ThinningCase{"LogarithmicZoomedDecibels", 100000, 1920, 50.0, 500.0, true, true},
                    ThinningCase{"AHandful", 7, 1000, 0.0, 1e9, false, false},
                    ThinningCase{"OneColumn", 100000, 1, 0.0, 1e9, false, false}),
    test::RowName{});

TEST(CurveThinning, NothingUsableKeepsNothing) {
  const std::vector<double> frequencies = {0, 1, 2, 3};
  const std::vector<double> values = {NAN, INFINITY, -INFINITY, NAN};
  PlotAxis axis;
  axis.low = 0;
  axis.high = 3;
  axis.pixelLow = 0;
  axis.pixelHigh = 100;
  const CurveSelection thin = selectCurvePoints(frequencies, values, axis, false);
  EXPECT_TRUE(thin.kept.empty());
  EXPECT_EQ(thin.firstVisible, thin.lastVisible);
}

// One spike of 1000 at a random bin among 2^23 bins of noise below 1: the spike's point
// is on the curve at its own frequency, at the top of the fitted axis, at every width,
// linear and logarithmic, in decibels, and zoomed around it.
class TallSpike : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    constexpr std::size_t kCount = std::size_t{1} << 23;
    spectrum_ = new Spectrum;
    spectrum_->frequencies.resize(kCount);
    spectrum_->values.resize(kCount);
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> noise(0.001, 1.0);
    for (std::size_t i = 0; i < kCount; ++i) {
      spectrum_->frequencies[i] = static_cast<double>(i) * (96000.0 / (2.0 * kCount));
      spectrum_->values[i] = noise(random);
    }
    spike_ = 1 + random() % (kCount - 2);
    spectrum_->values[spike_] = 1000.0;
  }
  static void TearDownTestSuite() { delete spectrum_; }

  static Spectrum* spectrum_;
  static std::size_t spike_;
};

Spectrum* TallSpike::spectrum_ = nullptr;
std::size_t TallSpike::spike_ = 0;

TEST_F(TallSpike, ShowsAtEveryWidthAndZoom) {
  PlotSpectrum spectrum;
  spectrum.frequencies = spectrum_->frequencies;
  spectrum.values = spectrum_->values;
  const double spikeFrequency = spectrum_->frequencies[spike_];
  for (const int width : {120, 333, 640, 1000, 1200, 1920, 4096}) {
    for (const bool logarithmic : {false, true}) {
      for (const bool decibels : {false, true}) {
        for (const double zoom : {0.0, 5000.0, 20.0}) {
          PlotSettings settings;
          settings.width = width;
          settings.height = 400;
          settings.logFrequency = logarithmic;
          settings.decibels = decibels;
          if (zoom > 0.0) settings.frequencyRange = PlotRange{spikeFrequency - zoom, spikeFrequency + zoom};
          const Plot plot = buildPlot(spectrum, settings);
          const double top = toPixel(plot.valueAxis, shownValue(spectrum, settings, 1000.0));
          const auto highest = std::min_element(plot.curve.begin(), plot.curve.end(),
                                                [](PlotPoint a, PlotPoint b) { return a.y < b.y; });
          ASSERT_NE(highest, plot.curve.end());
          SCOPED_TRACE(testing::Message()
                       << "width " << width << " log " << logarithmic << " dB " << decibels << " zoom " << zoom);
          EXPECT_DOUBLE_EQ(highest->y, top);
          EXPECT_NEAR(highest->x, toPixel(plot.frequencyAxis, spikeFrequency), 1e-6);
          EXPECT_LE(plot.curve.size(), 4u * static_cast<std::size_t>(width) + 2);
          // The fitted axis has the spike at or just below its top.
          EXPECT_GE(highest->y, plot.area.top - 1e-9);
          EXPECT_LT(highest->y, plot.area.top + plot.area.height / 2);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavelo
