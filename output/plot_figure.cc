/*
 * Turns borrowed traces into plain figure data: panels with axes, curves as pixel points, peak
 * markers and a legend. A build fixes size and scale first, then the panel areas, then the
 * frequency axis, because the points to keep are chosen against that axis and a fitted value axis
 * depends on those points. Curves are mapped to pixels once both axes stand, and the legend comes
 * last since it looks for the spot the finished curves cover least. A trace's index ties together
 * its series, its curves and its legend entry. The lookups at the end go the other way, from a
 * pixel to a panel and its values.
 */
#include "output/plot_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "output/plot_curve.h"
#include "output/plot_ranges.h"

namespace tavelo {
namespace {

// The one-trace plot's margins and tick spacing, times the figure's scale.
constexpr double kLeftMargin = 84.0;
constexpr double kRightMargin = 28.0;
constexpr double kBottomMargin = 48.0;
constexpr double kTopMarginTitled = 34.0;
constexpr double kTopMarginPlain = 16.0;
constexpr double kPanelGap = 14.0;
constexpr double kFrequencyPixelsPerTick = 100.0;
constexpr double kValuePixelsPerTick = 40.0;
// How many area widths or heights a curve point may lie outside the area before pulledIn moves it.
constexpr double kFarBeyond = 4.0;

// The legend: a line sample and the name per entry, inside a framed box.
constexpr double kLegendInset = 8.0;
// The padding, sample width and line height stand as plain 6, 24 and 16 in drawLegend too, so a
// change here needs the same change there or the entries no longer fit the box.
constexpr double kLegendPadding = 6.0;
constexpr double kLegendSample = 24.0;
constexpr double kLegendLine = 16.0;
// An estimate at scale 1; the text is not measured while the figure is built.
constexpr double kCharWidth = 7.0;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string withUnit(const std::string& name, const std::string& unit) {
  return unit.empty() ? name : name + " [" + unit + "]";
}

// Keeps coordinates finite and moderate without pinning them to the edge, so a line still leaves
// the area in roughly its own direction. For an area from 100 to 600 the room is 4 * 500 = 2000,
// so pixels end up between -1900 and 2600; the canvas clip cuts the rest when the figure is drawn.
double pulledIn(double pixel, double low, double high) {
  const double room = kFarBeyond * (high - low);
  return std::clamp(pixel, low - room, high + room);
}

// What the value axis shows for a value.
struct Shown {
  bool decibels = false;
  bool power = false;
  double reference = 1.0;
  double range = 100.0;  // a fitted decibel axis's reach below its top
  double operator()(double v) const {
    if (!decibels) return v;
    // The negated test catches NaN as well as zero and negative values, none of which has a
    // logarithm to show.
    if (!(v > 0.0)) return -kInfinity;
    // The reference is an amplitude even for a power, hence 20 log10 of it in both cases. With a
    // reference of 10, a magnitude of 100 gives 40 - 20 = 20 dB and a power of 100 gives 20 - 20 =
    // 0 dB.
    return (power ? 10.0 : 20.0) * std::log10(v) - 20.0 * std::log10(reference);
  }
};

// An explicit decibel unit wins; otherwise "A/V" becomes "dB A/V" and an empty unit plain "dB".
std::string decibelUnitOf(const std::string& decibelUnit, const std::string& unit) {
  if (!decibelUnit.empty()) return decibelUnit;
  return unit.empty() ? "dB" : "dB " + unit;
}

// One series to draw on a panel: its values and peaks, and its legend entry.
struct Series {
  // Index of the trace in the caller's list, which is also its place in the legend. The spans
  // below are views, so the caller's data must stay alive until the build returns.
  std::size_t trace = 0;
  std::span<const double> values;
  std::span<const PlotPeak> peaks;
};

PlotAxis frequencyAxis(std::span<const double> frequencies, const PlotSettings& settings, const PlotRect& area,
                       const std::string& unit, double scale) {
  PlotAxis x;
  const PlotRange range = shownFrequencyRange(frequencies, settings);
  x.low = range.low;
  x.high = range.high;
  x.logarithmic = settings.logFrequency;
  // The pixel range comes from the area's left and right edges alone, so stacked panels of equal
  // left and width get the same mapping from frequency to pixel.
  x.pixelLow = area.left;
  x.pixelHigh = area.right();
  x.title = withUnit("Frequency", unit);
  const TickStyle style{true, unit};
  if (x.logarithmic)
    setLogTicks(x, kFrequencyPixelsPerTick * scale, style);
  else
    setLinearTicks(x, kFrequencyPixelsPerTick * scale, style);
  return x;
}

// The value range fitted to every series' visible points (and its peaks' heights), as
// the one-trace plot fits its one: from zero for magnitudes, rounded out to the ticks.
PlotRange fittedValues(std::span<const Series> series, const std::vector<CurveSelection>& selections, const PlotAxis& x,
                       Shown shown, bool showPeaks, double pixelLength, double pixelsPerTick, bool& nothing) {
  // Starting with the bounds crossed lets the first real value set both. A NaN never replaces a
  // bound, because std::min and std::max keep their first argument when the comparison is false.
  double low = kInfinity;
  double high = -kInfinity;
  for (std::size_t s = 0; s < series.size(); ++s) {
    const CurveSelection& selection = selections[s];
    // The visible range counts positions in kept, and kept in turn holds indices into the values,
    // hence the double lookup.
    for (std::size_t k = selection.firstVisible; k < selection.lastVisible; ++k) {
      const double v = shown(series[s].values[selection.kept[k]]);
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // The bounds are still crossed when no visible value was met. The caller then gets a stand-by
  // range, so that the axis can still be drawn with ticks, and sets its note from this flag.
  nothing = !(low <= high);
  if (nothing) return shown.decibels ? PlotRange{-100.0, 0.0} : PlotRange{0.0, 1.0};
  if (showPeaks) {
    for (const Series& s : series) {
      for (const PlotPeak& peak : s.peaks) {
        const double v = shown(peak.value);
        // A peak only raises the top, so that its marker fits even where it stands higher than the
        // points looked at above. Peaks outside the frequency axis or without a finite height have
        // no say.
        if (peak.frequency >= x.low && peak.frequency <= x.high && std::isfinite(v)) high = std::max(high, v);
      }
    }
  }
  if (!shown.decibels) low = std::min(low, 0.0);
  // A decibel range that is zero, negative, NaN or infinite falls back to 100 dB.
  const double reach = shown.range > 0.0 && std::isfinite(shown.range) ? shown.range : 100.0;
  const bool limited = shown.decibels && high - low > reach;
  // The top stays and the floor rises: values from -300 to 20 with a reach of 100 are shown from
  // -80.
  if (limited) low = high - reach;
  PlotRange range = widenedRange({low, high}, false);
  // Taken before the rounding changes the range, since the tick step further down is worked out
  // from the unrounded span.
  const double span = range.high - range.low;
  roundOutToTicks(range.low, range.high, pixelLength, pixelsPerTick);
  // Rounded out, a limited axis moves its floor up to the tick above it instead.
  if (limited && range.high - range.low > reach) {
    // As many steps as fit the axis length, from 1 to 100: 332 pixels at 40 per tick give 8. The
    // inner maximum keeps a tiny spacing from blowing up the quotient.
    const int steps = static_cast<int>(std::clamp(std::floor(pixelLength / std::max(pixelsPerTick, 1.0)), 1.0, 100.0));
    const double step = niceStep(span, steps).value();
    // With a top of 20, a reach of 90 and a step of 20, -70 / 20 = -3.5 is rounded up to -3 and
    // the floor becomes -60. The small subtraction keeps a quotient a hair above a whole number
    // from being pushed up a whole step.
    range.low = std::ceil((range.high - reach) / step - 1e-9) * step;
    // Where a coarse step lifts the floor to the top or past it, the range would be empty, so the
    // exact reach is used instead.
    if (!(range.low < range.high)) range.low = range.high - reach;
  }
  return range;
}

// The curves of the series in the panel's axes; `wraps` breaks a line where it jumps by
// more than half the axis (a phase going round).
void addCurves(PlotPanel& panel, std::span<const double> frequencies, std::span<const Series> series,
               const std::vector<CurveSelection>& selections, Shown shown, bool showPeaks, bool wraps) {
  const PlotRect& area = panel.area;
  // For the phase axis this is 180: a step from 170 to -175 degrees is a jump of 345 and starts a
  // new line, while one from 10 to 60 stays joined.
  const double half = std::abs(panel.valueAxis.high - panel.valueAxis.low) / 2.0;
  for (std::size_t s = 0; s < series.size(); ++s) {
    PlotFigureCurve curve;
    curve.trace = series[s].trace;
    // NaN makes the jump test false for the first point, which has no predecessor.
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t i : selections[s].kept) {
      const double value = shown(series[s].values[i]);
      if (wraps && std::abs(value - previous) > half && !curve.points.empty()) {
        // One trace may thus fill several curves. Each piece carries the same trace index, so the
        // pieces share one style and one legend entry.
        panel.curves.push_back(std::move(curve));
        curve = PlotFigureCurve{};
        curve.trace = series[s].trace;
      }
      previous = value;
      const double px = toPixel(panel.frequencyAxis, frequencies[i]);
      const double py = toPixel(panel.valueAxis, value);
      curve.points.push_back({pulledIn(px, area.left, area.right()), pulledIn(py, area.top, area.bottom())});
    }
    // The peaks go to the last piece of the series, so a broken line does not repeat its markers.
    if (showPeaks) {
      for (const PlotPeak& peak : series[s].peaks) {
        const double px = toPixel(panel.frequencyAxis, peak.frequency);
        double py = toPixel(panel.valueAxis, shown(peak.value));
        // A peak off to the side is dropped, but one above or below a zoomed value range is kept
        // and held at the edge by the clamp that follows. Its label still tells the true value.
        if (!std::isfinite(px) || px < area.left || px > area.right() || std::isnan(py)) continue;
        py = std::clamp(py, area.top, area.bottom());
        std::string value = readoutNumber(shown(peak.value), panel.valueStyle);
        if (!panel.valueUnitShown.empty()) value += " " + panel.valueUnitShown;
        PlotMarker marker;
        marker.at = {px, py};
        marker.label = readoutNumber(peak.frequency, panel.frequencyStyle);
        marker.valueLabel = std::move(value);
        curve.peaks.push_back(std::move(marker));
      }
    }
    // Pushed even without points, so a series with nothing visible still has a curve.
    panel.curves.push_back(std::move(curve));
  }
}

std::vector<CurveSelection> selectAll(std::span<const double> frequencies, std::span<const Series> series,
                                      const PlotAxis& x, bool positiveOnly) {
  std::vector<CurveSelection> selections;
  selections.reserve(series.size());
  for (const Series& s : series) {
    // Cut to the shorter of the two, so that a kept index is valid for both the frequencies and
    // the values. The result is parallel to the series: selections[s] belongs to series[s].
    const std::size_t n = std::min(frequencies.size(), s.values.size());
    selections.push_back(selectCurvePoints(frequencies.first(n), s.values.first(n), x, positiveOnly));
  }
  return selections;
}

// The areas of `count` panels stacked in the picture, the first `share` of the height
// (the rest split evenly) going to the top one.
std::vector<PlotRect> stackedAreas(const PlotFigure& figure, std::size_t count, double firstShare) {
  // count must be at least 1, as count - 1 is unsigned. For 1200 x 700 at scale 1 with a title,
  // two panels share 700 - 34 - 48 - 14 = 604 pixels. A first share of 0.55 gives 332 and 272, the
  // lower one running from 380 to 652, just above the bottom margin.
  const double s = figure.scale;
  const double top = (figure.title.empty() ? kTopMarginPlain : kTopMarginTitled) * s;
  const double left = kLeftMargin * s;
  const double width = std::max(figure.width - left - kRightMargin * s, 1.0);
  const double gaps = kPanelGap * s * static_cast<double>(count - 1);
  const double height = std::max(figure.height - top - kBottomMargin * s - gaps, static_cast<double>(count));
  std::vector<PlotRect> areas;
  double y = top;
  for (std::size_t k = 0; k < count; ++k) {
    // A single panel takes the whole height whatever firstShare says, which also avoids dividing
    // by zero.
    const double share = count == 1 ? 1.0 : k == 0 ? firstShare : (1.0 - firstShare) / static_cast<double>(count - 1);
    const double h = std::max(std::round(height * share), 1.0);
    areas.push_back({left, y, width, h});
    y += h + kPanelGap * s;
  }
  return areas;
}

// Whether the segment from a to b meets the rectangle (clipped against its edges).
bool segmentMeets(PlotPoint a, PlotPoint b, const PlotRect& r) {
  // The part of the segment inside the sides handled so far runs from t0 to t1, as fractions of
  // the way from a to b. Each side demands p * t <= q and can only narrow it. From (0, 5) to (10,
  // 5) with sides at x = 4 and x = 6, t0 becomes 0.4 and t1 0.6, so they meet.
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const std::array<std::pair<double, double>, 4> sides = {
      {{-dx, a.x - r.left}, {dx, r.right() - a.x}, {-dy, a.y - r.top}, {dy, r.bottom() - a.y}}};
  for (const auto& [p, q] : sides) {
    // Parallel to this side: the segment lies wholly outside it, or the side puts no limit on t.
    if (p == 0.0) {
      if (q < 0.0) return false;
      continue;
    }
    const double t = q / p;
    if (p < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    // Equal ends still count, so merely touching the rectangle is a meeting.
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

std::size_t legendCover(const PlotPanel& panel, const PlotRect& box) {
  std::size_t count = 0;
  for (const PlotFigureCurve& curve : panel.curves) {
    const std::vector<PlotPoint>& p = curve.points;
    // A curve of one point has no segment, so the point itself is tested.
    if (p.size() == 1 && box.contains(p[0].x, p[0].y)) ++count;
    for (std::size_t k = 1; k < p.size(); ++k)
      if (segmentMeets(p[k - 1], p[k], box)) ++count;
    for (const PlotMarker& m : curve.peaks)
      if (box.contains(m.at.x, m.at.y)) count += 4;
  }
  return count;
}

namespace {

// The legend in the corner (or edge middle) of a panel where it meets the fewest curve
// segments; ties go to the first of top right, top left, bottom right, bottom left, top
// middle, bottom middle, and to the upper panel.
void placeLegend(PlotFigure& figure, std::vector<PlotLegendEntry> entries) {
  // Needs the panels with their curves already in the figure, since the cover is counted on them.
  if (entries.empty() || figure.panels.empty()) return;
  const double s = figure.scale;
  std::size_t longest = 0;
  for (const PlotLegendEntry& e : entries) longest = std::max(longest, e.name.size());
  // The 6.0 is the gap between sample and name. A longest name of 8 characters asks for 12 + 24 +
  // 6 + 56 = 98 pixels at scale 1. The length is counted in bytes, so names with multi-byte
  // characters get a wider box.
  const double width = (2.0 * kLegendPadding + kLegendSample + 6.0 + kCharWidth * static_cast<double>(longest)) * s;
  const double height = (2.0 * kLegendPadding + kLegendLine * static_cast<double>(entries.size())) * s;
  std::optional<std::size_t> best;
  for (std::size_t p = 0; p < figure.panels.size(); ++p) {
    const PlotRect& a = figure.panels[p].area;
    // A legend too big for the area is cut to it (the entries that do not fit are left
    // out when it is drawn).
    const double inset = std::min(kLegendInset * s, std::min(a.width, a.height) / 4.0);
    // The inset is at most a quarter of the shorter side, so at least half the area is left for
    // the box in each direction.
    const double w = std::min(width, a.width - 2.0 * inset);
    const double h = std::min(height, a.height - 2.0 * inset);
    const double left = a.left + inset;
    const double right = std::max(a.right() - inset - w, a.left);
    const double middle = a.left + (a.width - w) / 2.0;
    const double top = a.top + inset;
    const double bottom = std::max(a.bottom() - inset - h, a.top);
    const std::array<PlotRect, 6> places = {{{right, top, w, h},
                                             {left, top, w, h},
                                             {right, bottom, w, h},
                                             {left, bottom, w, h},
                                             {middle, top, w, h},
                                             {middle, bottom, w, h}}};
    for (const PlotRect& box : places) {
      const std::size_t cover = legendCover(figure.panels[p], box);
      // Only a strictly smaller cover replaces the best, which gives the earlier place and the
      // upper panel the ties. The best is carried over from panel to panel.
      if (!best || cover < *best) {
        best = cover;
        figure.legend.panel = p;
        figure.legend.box = box;
      }
    }
  }
  figure.legend.entries = std::move(entries);
}

// The entries keep the order of the names, because curves find their style by using the trace
// index here.
std::vector<PlotLegendEntry> legendOf(std::span<const std::string> names, std::span<const TraceStyle> styles) {
  std::vector<PlotLegendEntry> entries;
  for (std::size_t k = 0; k < names.size(); ++k)
    entries.push_back({names[k].empty() ? "trace " + std::to_string(k + 1) : names[k],
                       k < styles.size() ? styles[k] : traceStyle(k)});
  return entries;
}

PlotFigure startFigure(const std::string& title, const PlotSettings& settings) {
  PlotFigure figure;
  figure.width = std::max(settings.width, 1);
  figure.height = std::max(settings.height, 1);
  // A scale of zero or below, NaN or infinity means deriving it from the picture size, which has
  // just been raised to at least 1 x 1.
  figure.scale =
      settings.scale > 0.0 && std::isfinite(settings.scale) ? settings.scale : figureScale(figure.width, figure.height);
  figure.title = title;
  return figure;
}

PlotFigure tracesFigure(const PlotTraces& traces, const PlotSettings& settings, const std::string& valueTitle) {
  PlotFigure figure = startFigure(traces.title, settings);
  const double s = figure.scale;
  PlotPanel panel;
  panel.area = stackedAreas(figure, 1, 1.0)[0];
  panel.frequencyStyle = {true, traces.frequencyUnit};
  panel.frequencyAxis = frequencyAxis(traces.frequencies, settings, panel.area, traces.frequencyUnit, s);

  std::vector<Series> series;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < traces.traces.size(); ++k) {
    series.push_back({k, traces.traces[k].values, traces.traces[k].peaks});
    names.push_back(traces.traces[k].name);
  }
  const Shown shown{settings.decibels, traces.power, traces.decibelReference, settings.dbRange};
  const std::vector<CurveSelection> selections =
      selectAll(traces.frequencies, series, panel.frequencyAxis, settings.decibels);
  bool nothing = false;
  // Runs even when the settings bring their own range, since it also finds out whether there is
  // anything to show. In decibels that range is in dB, as it replaces the fitted one directly.
  PlotRange values = fittedValues(series, selections, panel.frequencyAxis, shown, settings.showPeaks, panel.area.height,
                                  kValuePixelsPerTick * s, nothing);
  if (settings.valueRange && std::isfinite(settings.valueRange->low) && std::isfinite(settings.valueRange->high))
    values = widenedRange(*settings.valueRange, false);
  if (nothing) panel.note = "No values to show";

  panel.valueStyle = {false, ""};
  panel.valueUnitShown = settings.decibels ? decibelUnitOf(traces.decibelUnit, traces.valueUnit) : traces.valueUnit;
  PlotAxis& y = panel.valueAxis;
  y.low = values.low;
  y.high = values.high;
  // Pixels count downwards, so the low end of the axis is the bottom edge.
  y.pixelLow = panel.area.bottom();
  y.pixelHigh = panel.area.top;
  y.title = valueTitle.empty() ? withUnit(traces.valueName, panel.valueUnitShown) : valueTitle;
  setLinearTicks(y, kValuePixelsPerTick * s, panel.valueStyle);
  addCurves(panel, traces.frequencies, series, selections, shown, settings.showPeaks, false);
  // The panel is moved from here on; the legend works on the copy held by the figure.
  figure.panels.push_back(std::move(panel));
  placeLegend(figure, legendOf(names, traces.styles));
  return figure;
}

// Ticks of the phase axis, -180 to 180: every 45 degrees where they are far enough
// apart, else every 90.
void setPhaseTicks(PlotAxis& axis, double pixelsPerTick) {
  // The axis range and pixels must be set before, as toPixel places the ticks. At 40 pixels per
  // tick the limit is 30 per 45 degrees, so an axis of 240 pixels or more gets nine ticks and a
  // shorter one five.
  const double length = std::abs(axis.pixelHigh - axis.pixelLow);
  const int step = length / 8.0 >= pixelsPerTick * 0.75 ? 45 : 90;
  axis.ticks.clear();
  for (int v = -180; v <= 180; v += step)
    axis.ticks.push_back({static_cast<double>(v), toPixel(axis, v), std::to_string(v)});
}

}  // namespace

// 2400 x 1400 gives 2, but 2400 x 700 stays at 1, and smaller pictures never shrink the text.
double figureScale(int width, int height) { return std::max(1.0, std::min(width / 1200.0, height / 700.0)); }

PlotFigure buildTracesFigure(const PlotTraces& traces, const PlotSettings& settings) {
  return tracesFigure(traces, settings, "");
}

PlotFigure buildCoherenceFigure(const PlotTraces& traces, const PlotSettings& settings) {
  PlotSettings fixed = settings;
  fixed.decibels = false;
  // A range from the caller is a zoom and is kept.
  if (!settings.valueRange) fixed.valueRange = PlotRange{0.0, 1.0};
  // Copies the lists but not the numbers: the spans still point to the caller's data.
  PlotTraces coherence = traces;
  coherence.valueUnit.clear();
  coherence.power = false;
  coherence.decibelUnit.clear();
  return tracesFigure(coherence, fixed, "coherence");
}

// The magnitude is in decibels whatever settings.decibels says, peaks are not marked, and
// settings.valueRange moves the magnitude axis only.
PlotFigure buildBodeFigure(const BodeTraces& traces, const PlotSettings& settings) {
  PlotFigure figure = startFigure(traces.title, settings);
  const double s = figure.scale;
  const std::vector<PlotRect> areas = stackedAreas(figure, 2, 0.55);
  std::vector<std::string> names;
  std::vector<Series> magnitudes;
  std::vector<Series> phases;
  for (std::size_t k = 0; k < traces.traces.size(); ++k) {
    names.push_back(traces.traces[k].name);
    magnitudes.push_back({k, traces.traces[k].magnitude, {}});
    phases.push_back({k, traces.traces[k].phaseDegrees, {}});
  }

  // Step 1: the magnitude in dB above.
  PlotPanel magnitude;
  magnitude.area = areas[0];
  magnitude.frequencyLabels = false;
  magnitude.frequencyStyle = {true, traces.frequencyUnit};
  magnitude.frequencyAxis = frequencyAxis(traces.frequencies, settings, magnitude.area, traces.frequencyUnit, s);
  const Shown decibels{true, false, traces.decibelReference, settings.dbRange};
  const std::vector<CurveSelection> magnitudeSelections =
      selectAll(traces.frequencies, magnitudes, magnitude.frequencyAxis, true);
  bool nothing = false;
  PlotRange range = fittedValues(magnitudes, magnitudeSelections, magnitude.frequencyAxis, decibels, false,
                                 magnitude.area.height, kValuePixelsPerTick * s, nothing);
  if (settings.valueRange && std::isfinite(settings.valueRange->low) && std::isfinite(settings.valueRange->high))
    range = widenedRange(*settings.valueRange, false);
  if (nothing) magnitude.note = "No values to show";
  magnitude.valueStyle = {false, ""};
  magnitude.valueUnitShown = decibelUnitOf(traces.decibelUnit, traces.magnitudeUnit);
  magnitude.valueAxis = {range.low,
                         range.high,
                         false,
                         magnitude.area.bottom(),
                         magnitude.area.top,
                         {},
                         withUnit(traces.magnitudeName, magnitude.valueUnitShown)};
  setLinearTicks(magnitude.valueAxis, kValuePixelsPerTick * s, magnitude.valueStyle);
  addCurves(magnitude, traces.frequencies, magnitudes, magnitudeSelections, decibels, false, false);

  // Step 2: the phase in degrees below, on the same frequency pixels.
  PlotPanel phase;
  phase.area = areas[1];
  phase.frequencyStyle = magnitude.frequencyStyle;
  phase.frequencyAxis = frequencyAxis(traces.frequencies, settings, phase.area, traces.frequencyUnit, s);
  const Shown plain{false, false, 1.0};
  const std::vector<CurveSelection> phaseSelections = selectAll(traces.frequencies, phases, phase.frequencyAxis, false);
  // Stays true unless some trace has a visible point, so a figure without traces gets the note
  // too.
  bool noPhase = true;
  for (const CurveSelection& selection : phaseSelections)
    noPhase = noPhase && selection.firstVisible == selection.lastVisible;
  if (noPhase) phase.note = "No values to show";
  phase.valueStyle = {false, ""};
  phase.valueUnitShown = "deg";
  phase.valueAxis = {-180.0, 180.0, false, phase.area.bottom(), phase.area.top, {}, "Phase [deg]"};
  setPhaseTicks(phase.valueAxis, kValuePixelsPerTick * s);
  addCurves(phase, traces.frequencies, phases, phaseSelections, plain, false, true);

  figure.panels.push_back(std::move(magnitude));
  figure.panels.push_back(std::move(phase));
  placeLegend(figure, legendOf(names, traces.styles));
  return figure;
}

// The pointer leads into figure.panels and is valid only while that vector is left unchanged.
const PlotPanel* panelAt(const PlotFigure& figure, double x, double y) {
  for (const PlotPanel& panel : figure.panels)
    if (panel.area.contains(x, y)) return &panel;
  return nullptr;
}

Plot panelFrame(const PlotFigure& figure, const PlotPanel& panel) {
  Plot plot;
  plot.width = figure.width;
  plot.height = figure.height;
  plot.area = panel.area;
  plot.frequencyAxis = panel.frequencyAxis;
  plot.valueAxis = panel.valueAxis;
  plot.frequencyStyle = panel.frequencyStyle;
  plot.valueStyle = panel.valueStyle;
  plot.valueUnitShown = panel.valueUnitShown;
  return plot;
}

std::string figureReadout(const PlotFigure& figure, double x, double y) {
  // The title, the margins and the gap between stacked panels belong to no panel and read as empty
  // text.
  const PlotPanel* panel = panelAt(figure, x, y);
  if (panel == nullptr) return "";
  std::string text = readoutNumber(fromPixel(panel->frequencyAxis, x), panel->frequencyStyle);
  text += "   ";
  text += readoutNumber(fromPixel(panel->valueAxis, y), panel->valueStyle);
  if (!panel->valueUnitShown.empty()) text += " " + panel->valueUnitShown;
  return text;
}

}  // namespace tavelo
