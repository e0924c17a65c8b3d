/*
 * Turns the accumulator's linear cell values into decibel levels and colour indices, then places
 * them with their axes in a picture. buildHeatMap() reads the cells, times and frequency range and
 * fills a HeatMap that no longer needs the accumulator; layOut() then derives what depends on the
 * picture's size. resizedHeatMap() repeats only that last part on a copy, so levels and colours
 * stay as they were. heatMapReadout() goes the other way, from a pixel to axis values and a stored
 * level.
 */
#include "output/heat_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "output/colour_map.h"
#include "output/plot_figure.h"

namespace tavelo {
namespace {

// Pixels at scale 1; layOut() multiplies these spacings and the bar's sizes by the picture's
// scale.
constexpr double kTimePixelsPerTick = 100.0;
constexpr double kFrequencyPixelsPerTick = 50.0;
constexpr double kLevelPixelsPerTick = 40.0;
constexpr double kBarGap = 16.0;
constexpr double kBarWidth = 18.0;

constexpr float kNone = -std::numeric_limits<float>::infinity();

// The time span of the columns: each holds segmentsPerColumn segments of the time step
// between segments, centred on their times.
PlotRange timeSpan(const HeatMapAccumulator& cells) {
  const double first = cells.firstTime();
  if (cells.segments() < 2) {
    // One segment: its time is its centre, and it starts at zero when its time is above.
    const double half = first > 0.0 ? first : 0.5;
    return {first - half, first + half};
  }
  const double step = (cells.lastTime() - first) / static_cast<double>(cells.segments() - 1);
  const double perColumn = static_cast<double>(cells.segmentsPerColumn());
  // The last column counts at its full width even when partly filled. With first 0.5, step 1 and 3
  // segments at 2 per column there are 2 columns, so the span is 0 to 0.5 + (4 - 0.5) = 4.
  const double high = first + (static_cast<double>(cells.columns()) * perColumn - 0.5) * step;
  // Equal times give a step of zero; the added second keeps the axis from having no length.
  return {first - step / 2.0, high > first ? high : first + 1.0};
}

// The area, the axes' pixels and ticks and the colour bar in a picture of that size.
void layOut(HeatMap& map, int width, int height) {
  map.width = width;
  map.height = height;
  map.scale = figureScale(width, height);
  const double s = map.scale;
  map.area = heatMapArea(width, height);
  map.timeAxis.pixelLow = map.area.left;
  map.timeAxis.pixelHigh = map.area.right();
  setLinearTicks(map.timeAxis, kTimePixelsPerTick * s, map.timeStyle);
  // Pixel rows count downwards, so the low end of a vertical axis is the bottom edge.
  map.frequencyAxis.pixelLow = map.area.bottom();
  map.frequencyAxis.pixelHigh = map.area.top;
  if (map.frequencyAxis.logarithmic)
    setLogTicks(map.frequencyAxis, kFrequencyPixelsPerTick * s, map.frequencyStyle);
  else
    setLinearTicks(map.frequencyAxis, kFrequencyPixelsPerTick * s, map.frequencyStyle);
  map.colourBar = {map.area.right() + kBarGap * s, map.area.top, kBarWidth * s, map.area.height};
  map.levelAxis.pixelLow = map.colourBar.bottom();
  map.levelAxis.pixelHigh = map.colourBar.top;
  setLinearTicks(map.levelAxis, kLevelPixelsPerTick * s, {false, ""});
}

}  // namespace

HeatMap buildHeatMap(const HeatMapAccumulator& cells, const HeatMapLabels& labels) {
  HeatMap map;
  map.width = cells.settings().width;
  map.height = cells.settings().height;
  map.title = labels.title;
  map.levelTitle = labels.levelTitle;

  // Step 1: the time axis across and the frequency axis up.
  const PlotRange times = timeSpan(cells);
  map.timeStyle = {false, ""};
  map.timeAxis = {times.low, times.high, false, 0.0, 1.0, {}, "Time [s]"};
  map.frequencyStyle = {true, labels.frequencyUnit};
  const PlotRange frequencies = cells.frequencyRange();
  map.frequencyAxis = {frequencies.low,
                       frequencies.high,
                       cells.logFrequency(),
                       0.0,
                       1.0,
                       {},
                       labels.frequencyUnit.empty() ? "Frequency" : "Frequency [" + labels.frequencyUnit + "]"};

  // Step 2: the levels in dB, the top one the largest value's, and their colours over
  // the range below it.
  const double reference = labels.dbReference > 0.0 && std::isfinite(labels.dbReference) ? labels.dbReference : 1.0;
  // A range that is zero, negative or not finite becomes 100, which also keeps the division by
  // range below valid.
  const double range = labels.dbRange > 0.0 && std::isfinite(labels.dbRange) ? labels.dbRange : 100.0;
  const auto level = [&](float v) {
    // Written as a negation so that NaN is caught along with zero, negative values and the
    // accumulator's empty cells. For v = 4 and reference 2, a power gives 10 log10(4/4) = 0 dB and
    // a magnitude 20 log10(4/2), about 6 dB.
    if (!(v > 0.0f)) return -std::numeric_limits<double>::infinity();
    return labels.power ? 10.0 * std::log10(static_cast<double>(v) / (reference * reference))
                        : 20.0 * std::log10(static_cast<double>(v) / reference);
  };
  double top = level(cells.largest());
  // With no positive value in the cells there is no level to start from, so the scale runs from 0
  // dB down.
  if (!std::isfinite(top)) top = 0.0;
  const double bottom = top - range;
  map.columns = cells.columns();
  map.rows = cells.rows();
  const std::size_t count = static_cast<std::size_t>(map.columns) * static_cast<std::size_t>(map.rows);
  map.cells.assign(count, 0);
  map.levels.assign(count, kNone);
  for (int r = 0; r < map.rows; ++r) {
    // The accumulator's row 0 is the lowest frequency, while the picture's row 0 is the top.
    const int row = map.rows - 1 - r;  // the top row first
    for (int c = 0; c < map.columns; ++c) {
      const double l = level(cells.cell(c, row));
      const std::size_t k =
          static_cast<std::size_t>(r) * static_cast<std::size_t>(map.columns) + static_cast<std::size_t>(c);
      map.levels[k] = static_cast<float>(l);
      // With top -20 and range 100, bottom is -120; a level of -70 gives 0.5 and index 128. A cell
      // without a value clamps to 0 and shares the darkest colour with the lowest levels, so only
      // map.levels tells them apart.
      const double fraction = std::clamp((l - bottom) / range, 0.0, 1.0);
      map.cells[k] = static_cast<std::uint8_t>(std::lround(fraction * (kViridisSize - 1)));
    }
  }
  if (map.columns == 0) map.note = "No values to show";

  // Step 3: the colour bar's axis, the levels shown; then the places of it all.
  map.levelAxis = {bottom, top, false, 0.0, 1.0, {}, labels.levelTitle};
  layOut(map, map.width, map.height);
  return map;
}

HeatMap resizedHeatMap(const HeatMap& map, int width, int height) {
  HeatMap resized = map;
  layOut(resized, std::max(width, 1), std::max(height, 1));
  return resized;
}

std::string heatMapReadout(const HeatMap& map, double x, double y) {
  if (!map.area.contains(x, y) || map.columns == 0 || map.rows == 0) return "";
  std::string text = readoutNumber(fromPixel(map.timeAxis, x), map.timeStyle) + " s   ";
  text += readoutNumber(fromPixel(map.frequencyAxis, y), map.frequencyStyle) + "   ";
  // The fraction across the area times the number of columns: 200 pixels into a width of 400 with
  // 100 columns is column 50. The clamp keeps a position on the right edge, which would give 100,
  // in the last column.
  const int c = std::clamp(static_cast<int>((x - map.area.left) / map.area.width * map.columns), 0, map.columns - 1);
  const int r = std::clamp(static_cast<int>((y - map.area.top) / map.area.height * map.rows), 0, map.rows - 1);
  const float level =
      map.levels[static_cast<std::size_t>(r) * static_cast<std::size_t>(map.columns) + static_cast<std::size_t>(c)];
  text += std::isfinite(level) ? readoutNumber(level, {false, ""}) : "no value";
  if (std::isfinite(level) && !map.levelTitle.empty()) text += " " + map.levelTitle;
  return text;
}

}  // namespace tavelo
