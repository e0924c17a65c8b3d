#include "output/plot_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "output/plot_curve.h"
#include "output/plot_ranges.h"

namespace tavelo {
namespace {

// The margins around the area hold the title, the tick labels and the axis titles. The
// left one is fixed (room for seven characters of a label) so that the area, and with it
// every pixel column, stays where it is while the value labels change with the zoom.
constexpr double kLeftMargin = 84.0;
constexpr double kRightMargin = 28.0;
constexpr double kBottomMargin = 48.0;
constexpr double kTopMarginTitled = 34.0;
constexpr double kTopMarginPlain = 16.0;

constexpr double kFrequencyPixelsPerTick = 100.0;
constexpr double kValuePixelsPerTick = 40.0;
// How far beyond the area a curve point may lie before it is pulled in: the clipped line
// looks the same, and no backend sees coordinates it cannot hold.
constexpr double kFarBeyond = 4.0;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string withUnit(const std::string& name, const std::string& unit) {
  return unit.empty() ? name : name + " [" + unit + "]";
}

bool usableFrequency(double f, bool logarithmic) { return std::isfinite(f) && (!logarithmic || f > 0.0); }

// The whole spectrum's frequency span, or nothing when no frequency can be shown.
std::optional<PlotRange> dataFrequencies(std::span<const double> frequencies, bool logarithmic) {
  std::size_t first = 0;
  while (first < frequencies.size() && !usableFrequency(frequencies[first], logarithmic)) ++first;
  if (first == frequencies.size()) return std::nullopt;
  std::size_t last = frequencies.size() - 1;
  while (!usableFrequency(frequencies[last], logarithmic)) --last;
  return PlotRange{frequencies[first], frequencies[last]};
}

// The fitted value range: from zero (or the lowest value below it) up to the highest
// value for magnitudes; from the lowest to the highest decibel value. Rounded out to the
// ticks.
PlotRange fittedValues(const PlotSpectrum& spectrum, const PlotSettings& settings, const CurveSelection& selection,
                       std::span<const PlotPeak> peaks, const PlotAxis& frequencyAxis, double pixelLength,
                       bool& nothing) {
  double low = kInfinity;
  double high = -kInfinity;
  for (std::size_t k = selection.firstVisible; k < selection.lastVisible; ++k) {
    const double v = shownValue(spectrum, settings, spectrum.values[selection.kept[k]]);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  nothing = !(low <= high);
  // A peak's height, placed between bins, may stand above every bin: room for its marker.
  if (!nothing && settings.showPeaks) {
    for (const PlotPeak& peak : peaks) {
      const double v = shownValue(spectrum, settings, peak.value);
      if (peak.frequency >= frequencyAxis.low && peak.frequency <= frequencyAxis.high && std::isfinite(v))
        high = std::max(high, v);
    }
  }
  if (nothing) return settings.decibels ? PlotRange{-100.0, 0.0} : PlotRange{0.0, 1.0};
  if (!settings.decibels) low = std::min(low, 0.0);
  PlotRange range = widenedRange({low, high}, false);
  roundOutToTicks(range.low, range.high, pixelLength, kValuePixelsPerTick);
  return range;
}

double pulledIn(double pixel, double low, double high) {
  const double room = kFarBeyond * (high - low);
  return std::clamp(pixel, low - room, high + room);
}

}  // namespace

PlotRange widenedRange(PlotRange range, bool logarithmic) {
  if (range.low > range.high) std::swap(range.low, range.high);
  if (range.high > range.low) return range;
  const double v = range.low;
  if (logarithmic) return {v / std::sqrt(10.0), v * std::sqrt(10.0)};
  if (v == 0.0) return {0.0, 1.0};
  const double room = std::abs(v) * 0.1;
  return {v - room, v + room};
}

PlotRange shownFrequencyRange(std::span<const double> frequencies, const PlotSettings& settings) {
  const bool logarithmic = settings.logFrequency;
  const std::optional<PlotRange> data = dataFrequencies(frequencies, logarithmic);
  PlotRange range = settings.frequencyRange.value_or(data.value_or(PlotRange{1.0, 10.0}));
  if (!std::isfinite(range.low) || !std::isfinite(range.high)) range = data.value_or(PlotRange{1.0, 10.0});
  if (logarithmic) {
    // A chosen range reaching zero or below starts at the lowest frequency shown.
    const double floor = data ? data->low : 1.0;
    if (!(range.low > 0.0)) range.low = std::min(floor, range.high);
    if (!(range.high > 0.0)) range.high = std::max(floor, range.low);
  }
  return widenedRange(range, logarithmic);
}

double shownValue(const PlotSpectrum& spectrum, const PlotSettings& settings, double value) {
  if (!settings.decibels) return value;
  if (!(value > 0.0)) return -kInfinity;
  return (spectrum.power ? 10.0 : 20.0) * std::log10(value) - 20.0 * std::log10(spectrum.decibelReference);
}

Plot buildPlot(const PlotSpectrum& spectrum, const PlotSettings& settings, std::span<const PlotPeak> peaks) {
  Plot plot;
  plot.width = std::max(settings.width, 1);
  plot.height = std::max(settings.height, 1);
  plot.title = spectrum.title;

  // Step 1: the area inside the margins.
  const double top = plot.title.empty() ? kTopMarginPlain : kTopMarginTitled;
  plot.area = {kLeftMargin, top, std::max(plot.width - kLeftMargin - kRightMargin, 1.0),
               std::max(plot.height - top - kBottomMargin, 1.0)};

  // Step 2: the frequency axis, which sets the pixel columns the curve is thinned to.
  plot.frequencyStyle = {true, spectrum.frequencyUnit};
  PlotAxis& x = plot.frequencyAxis;
  const PlotRange frequencies = shownFrequencyRange(spectrum.frequencies, settings);
  x.low = frequencies.low;
  x.high = frequencies.high;
  x.logarithmic = settings.logFrequency;
  x.pixelLow = plot.area.left;
  x.pixelHigh = plot.area.right();
  x.title = withUnit("Frequency", spectrum.frequencyUnit);
  if (x.logarithmic)
    setLogTicks(x, kFrequencyPixelsPerTick, plot.frequencyStyle);
  else
    setLinearTicks(x, kFrequencyPixelsPerTick, plot.frequencyStyle);

  // Step 3: the points to draw, and from them the value axis.
  const CurveSelection selection = selectCurvePoints(spectrum.frequencies, spectrum.values, x, settings.decibels);
  bool nothing = false;
  PlotRange values = fittedValues(spectrum, settings, selection, peaks, x, plot.area.height, nothing);
  if (settings.valueRange && std::isfinite(settings.valueRange->low) && std::isfinite(settings.valueRange->high))
    values = widenedRange(*settings.valueRange, false);
  if (nothing) plot.note = "No values to show";

  plot.valueStyle = {false, ""};
  plot.valueUnitShown = !settings.decibels              ? spectrum.valueUnit
                        : !spectrum.decibelUnit.empty() ? spectrum.decibelUnit
                        : spectrum.valueUnit.empty()    ? "dB"
                                                        : "dB " + spectrum.valueUnit;
  PlotAxis& y = plot.valueAxis;
  y.low = values.low;
  y.high = values.high;
  y.pixelLow = plot.area.bottom();
  y.pixelHigh = plot.area.top;
  y.title = withUnit(spectrum.valueName, plot.valueUnitShown);
  setLinearTicks(y, kValuePixelsPerTick, plot.valueStyle);

  // Step 4: the curve in pixels.
  plot.curve.reserve(selection.kept.size());
  for (const std::size_t i : selection.kept) {
    const double px = toPixel(x, spectrum.frequencies[i]);
    const double py = toPixel(y, shownValue(spectrum, settings, spectrum.values[i]));
    plot.curve.push_back(
        {pulledIn(px, plot.area.left, plot.area.right()), pulledIn(py, plot.area.top, plot.area.bottom())});
  }

  // Step 5: the markers of the peaks in the visible frequency range; one above or below
  // the values shown (a zoom) points at the area's edge.
  if (settings.showPeaks) {
    for (const PlotPeak& peak : peaks) {
      const double px = toPixel(x, peak.frequency);
      double py = toPixel(y, shownValue(spectrum, settings, peak.value));
      if (!std::isfinite(px) || px < plot.area.left || px > plot.area.right()) continue;
      if (std::isnan(py)) continue;
      py = std::clamp(py, plot.area.top, plot.area.bottom());
      std::string value = readoutNumber(shownValue(spectrum, settings, peak.value), plot.valueStyle);
      if (!plot.valueUnitShown.empty()) value += " " + plot.valueUnitShown;
      plot.peaks.push_back({{px, py}, readoutNumber(peak.frequency, plot.frequencyStyle), std::move(value)});
    }
  }
  return plot;
}

std::string cursorReadout(const Plot& plot, double x, double y) {
  if (!plot.area.contains(x, y)) return "";
  std::string text = readoutNumber(fromPixel(plot.frequencyAxis, x), plot.frequencyStyle);
  text += "   ";
  text += readoutNumber(fromPixel(plot.valueAxis, y), plot.valueStyle);
  if (!plot.valueUnitShown.empty()) text += " " + plot.valueUnitShown;
  return text;
}

PlotSettings zoomToRectangle(const Plot& plot, const PlotSettings& settings, PlotPoint a, PlotPoint b) {
  if (std::abs(a.x - b.x) < 3.0 || std::abs(a.y - b.y) < 3.0) return settings;
  PlotSettings zoomed = settings;
  const double f1 = fromPixel(plot.frequencyAxis, a.x);
  const double f2 = fromPixel(plot.frequencyAxis, b.x);
  const double v1 = fromPixel(plot.valueAxis, a.y);
  const double v2 = fromPixel(plot.valueAxis, b.y);
  zoomed.frequencyRange = PlotRange{std::min(f1, f2), std::max(f1, f2)};
  zoomed.valueRange = PlotRange{std::min(v1, v2), std::max(v1, v2)};
  return zoomed;
}

PlotSettings zoomAround(const Plot& plot, const PlotSettings& settings, PlotPoint at, double factor, bool values) {
  if (!(factor > 0.0) || !std::isfinite(factor)) return settings;
  PlotSettings zoomed = settings;
  const auto scaled = [&](const PlotAxis& axis, double centre) -> std::optional<PlotRange> {
    const double low = fromPixel(axis, centre + (axis.pixelLow - centre) * factor);
    const double high = fromPixel(axis, centre + (axis.pixelHigh - centre) * factor);
    // Closer than the numbers can tell apart, or beyond them: stay.
    const double scale = std::max(std::abs(low), std::abs(high));
    if (!std::isfinite(low) || !std::isfinite(high) || !(std::abs(high - low) > scale * 1e-9)) return std::nullopt;
    return PlotRange{std::min(low, high), std::max(low, high)};
  };
  if (const auto range = scaled(plot.frequencyAxis, at.x)) zoomed.frequencyRange = range;
  if (values) {
    if (const auto range = scaled(plot.valueAxis, at.y)) zoomed.valueRange = range;
  }
  return zoomed;
}

PlotSettings resetZoom(const PlotSettings& settings) {
  PlotSettings reset = settings;
  reset.frequencyRange.reset();
  reset.valueRange.reset();
  return reset;
}

}  // namespace tavelo
