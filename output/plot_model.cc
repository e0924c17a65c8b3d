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
constexpr double kTickLength = kPlotTickLength;
// The font's capitals and digits rise this far above the baseline, and its descenders
// reach this far below, in ems (a little more than DejaVu Sans's 0.73 and 0.24).
constexpr double kAscent = 0.8;
constexpr double kDescent = 0.26;
// Fewer ticks than this are added to while their labels keep apart.
constexpr int kFewestTicks = 4;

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
// value for magnitudes; from the lowest to the highest decibel value, but no more than
// the decibel range below the highest. Rounded out to the ticks. The markers sit on the
// curve, so its values alone are fitted.
PlotRange fittedValues(const PlotSpectrum& spectrum, const PlotSettings& settings, const CurveSelection& selection,
                       std::span<const PlotPeak> peaks, const PlotAxis& frequencyAxis, double headroom,
                       double pixelLength, double pixelsPerTick, bool& nothing) {
  double low = kInfinity;
  double high = -kInfinity;
  for (std::size_t k = selection.firstVisible; k < selection.lastVisible; ++k) {
    const double v = shownValue(spectrum, settings, spectrum.values[selection.kept[k]]);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  nothing = !(low <= high);
  if (nothing) return settings.decibels ? PlotRange{-100.0, 0.0} : PlotRange{0.0, 1.0};
  if (!settings.decibels) low = std::min(low, 0.0);
  const double range = settings.dbRange > 0.0 && std::isfinite(settings.dbRange) ? settings.dbRange : 100.0;
  bool limited = settings.decibels && high - low > range;
  if (limited) low = high - range;
  // Room above each peak for its marker and label: the top rises until every peak in
  // view stands `headroom` pixels below it.
  if (settings.showPeaks && headroom > 0.0 && headroom < pixelLength / 2.0) {
    const double top = high;
    for (const PlotPeak& peak : peaks) {
      const double v = std::min(shownValue(spectrum, settings, peak.value), top);
      if (!(peak.frequency >= frequencyAxis.low && peak.frequency <= frequencyAxis.high) || !std::isfinite(v)) continue;
      if (v > low) high = std::max(high, v + (v - low) * headroom / (pixelLength - headroom));
    }
  }
  if (settings.decibels && high - low > range) {
    limited = true;
    low = high - range;
  }
  PlotRange fitted = widenedRange({low, high}, false);
  const double span = fitted.high - fitted.low;
  roundOutToTicks(fitted.low, fitted.high, pixelLength, pixelsPerTick);
  // Rounded out, the span may pass the range by part of a step: the floor moves up to
  // the tick above it instead.
  if (limited && fitted.high - fitted.low > range) {
    const int steps = static_cast<int>(std::clamp(std::floor(pixelLength / std::max(pixelsPerTick, 1.0)), 1.0, 100.0));
    const double step = niceStep(span, steps).value();
    fitted.low = std::ceil((fitted.high - range) / step - 1e-9) * step;
    if (!(fitted.low < fitted.high)) fitted.low = fitted.high - range;
  }
  return fitted;
}

std::size_t labelledTicks(const PlotAxis& axis) {
  return static_cast<std::size_t>(
      std::count_if(axis.ticks.begin(), axis.ticks.end(), [](const PlotTick& t) { return !t.label.empty(); }));
}

// Whether two neighbouring labels of the frequency axis come closer than half a font.
bool frequencyLabelsCollide(const Plot& plot) {
  const std::vector<PlotText> texts = frequencyTickTexts(plot);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    const PlotRect a = plotTextBox(texts[i - 1], plot.fontSize);
    const PlotRect b = plotTextBox(texts[i], plot.fontSize);
    if (a.right() + plot.fontSize / 2.0 > b.left) return true;
  }
  return false;
}

// The frequency ticks: one every 100 pixels (times the scale), more where that leaves
// fewer than four, and where labels would touch, every second (third...) labelled.
void setFrequencyTicks(Plot& plot) {
  PlotAxis& x = plot.frequencyAxis;
  const auto place = [&](double pixelsPerTick) {
    if (x.logarithmic)
      setLogTicks(x, pixelsPerTick, plot.frequencyStyle);
    else
      setLinearTicks(x, pixelsPerTick, plot.frequencyStyle);
  };
  const double spacing = kFrequencyPixelsPerTick * plot.scale;
  place(spacing);
  for (double pixels = spacing * 0.8; labelledTicks(x) < kFewestTicks && pixels >= plot.fontSize; pixels *= 0.8)
    place(pixels);
  const std::vector<PlotTick> all = x.ticks;
  for (std::size_t every = 2; frequencyLabelsCollide(plot) && every <= all.size(); ++every) {
    x.ticks = all;
    std::size_t k = 0;
    for (PlotTick& t : x.ticks) {
      if (t.label.empty()) continue;
      if (k++ % every != 0) t.label.clear();
    }
  }
}

// The value ticks: one every 40 pixels (times the scale), but at least six steps on the
// axis while they stay a line and a half of text apart.
double valueTickSpacing(const Plot& plot) {
  const double wanted = kValuePixelsPerTick * plot.scale;
  return std::min(wanted, std::max(plot.area.height / 6.5, 1.6 * plot.fontSize));
}

// The top of the drawn curve within the pixel column around x: where the marker of a peak
// there sits.
std::optional<double> curveTop(const std::vector<PlotPoint>& curve, double x) {
  if (curve.empty()) return std::nullopt;
  const auto first =
      std::lower_bound(curve.begin(), curve.end(), x - 0.5, [](const PlotPoint& p, double at) { return p.x < at; });
  double top = kInfinity;
  auto it = first;
  for (; it != curve.end() && it->x <= x + 0.5; ++it) top = std::min(top, it->y);
  // The segments crossing the column's edges and its middle.
  const auto at = [&](double where) {
    const auto next =
        std::lower_bound(curve.begin(), curve.end(), where, [](const PlotPoint& p, double v) { return p.x < v; });
    if (next == curve.begin() || next == curve.end()) return;
    const PlotPoint& a = *(next - 1);
    const PlotPoint& b = *next;
    if (!(b.x > a.x)) return;
    top = std::min(top, a.y + (b.y - a.y) * (where - a.x) / (b.x - a.x));
  };
  at(x);
  if (!std::isfinite(top)) return std::nullopt;
  return top;
}

// The spacing of the bins around a frequency: the resolution its label is written to.
double binSpacing(std::span<const double> frequencies, double f) {
  if (frequencies.size() < 2) return 0.0;
  auto next = std::lower_bound(frequencies.begin(), frequencies.end(), f);
  if (next == frequencies.begin()) ++next;
  if (next == frequencies.end()) --next;
  return *next - *(next - 1);
}

// Each marker's frequency to the decade of the bin spacing there; labels that would read
// alike get a digit more, up to three.
void setFrequencyLabels(Plot& plot, std::span<const double> frequencies, const std::vector<double>& at) {
  std::vector<int> exponent(at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    const double spacing = binSpacing(frequencies, at[i]);
    exponent[i] = spacing > 0.0 ? decadeBelow(spacing) : decadeBelow(std::abs(at[i]) / 1000.0);
  }
  for (int extra = 0; extra <= 3; ++extra) {
    for (std::size_t i = 0; i < at.size(); ++i)
      plot.peaks[i].label = resolvedLabel(at[i], exponent[i], plot.frequencyStyle);
    bool alike = false;
    for (std::size_t i = 0; i < at.size(); ++i) {
      for (std::size_t j = i + 1; j < at.size(); ++j) {
        if (plot.peaks[i].label == plot.peaks[j].label && at[i] != at[j]) {
          alike = true;
          --exponent[i];
          --exponent[j];
        }
      }
    }
    if (!alike) break;
  }
}

bool overlaps(const PlotRect& a, const PlotRect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool inside(const PlotRect& outer, const PlotRect& box) {
  return box.left >= outer.left && box.right() <= outer.right() && box.top >= outer.top &&
         box.bottom() <= outer.bottom();
}

// The triangle above a marker's tip, as a box.
PlotRect markerBox(const Plot& plot, const PlotMarker& marker) {
  const double m = kPlotMarkerSize * plot.scale;
  return {marker.at.x - m, marker.at.y - 2.0 - 2.0 * m, 2.0 * m, 2.0 * m + 2.0};
}

// A label of lines (the last nearest the marker), in a box at `left`, `top`.
struct LabelShape {
  std::vector<std::string> lines;
  double width = 0.0;
  double height = 0.0;
};

LabelShape labelShape(const Plot& plot, std::vector<std::string> lines) {
  LabelShape shape;
  const double pad = 0.2 * plot.fontSize;
  for (const std::string& line : lines) shape.width = std::max(shape.width, plotTextWidth(line, plot.fontSize));
  shape.width += 2.0 * pad;
  shape.height = static_cast<double>(lines.size()) * (kAscent + kDescent) * plot.fontSize + 2.0 * pad;
  shape.lines = std::move(lines);
  return shape;
}

// The places tried for a label around its marker, the nearest first: above it (centred,
// then pushed either way), beside it, below it, then the same a label's height further
// out, up to twice.
std::vector<PlotPoint> labelCorners(const Plot& plot, const PlotMarker& marker, const LabelShape& shape) {
  const PlotRect m = markerBox(plot, marker);
  const double gap = 0.25 * plot.fontSize;
  const double x = marker.at.x;
  const double w = shape.width;
  const double h = shape.height;
  const double middle = m.top + m.height / 2.0 - h / 2.0;
  const double rightOf = m.right() + gap;
  const double leftOf = m.left - gap - w;
  std::vector<PlotPoint> corners;
  for (int level = 0; level < 3; ++level) {
    const double out = level * (h + gap);
    const double above = m.top - gap - h - out;
    const double below = marker.at.y + gap + out;
    corners.insert(corners.end(), {{x - w / 2.0, above}, {x - w + m.width / 2.0, above}, {x - m.width / 2.0, above}});
    if (level == 0) corners.insert(corners.end(), {{rightOf, middle}, {leftOf, middle}});
    corners.insert(corners.end(),
                   {{rightOf, above}, {leftOf, above}, {rightOf, below}, {leftOf, below}, {x - w / 2.0, below}});
  }
  return corners;
}

// Places every marker's label in the first of its shapes and places that finds room, the
// largest peak first; false (and nothing placed) when one finds none.
bool placeAll(Plot& plot, const std::vector<std::vector<LabelShape>>& shapes, const std::vector<PlotRect>& fixed) {
  const double inset = std::max(1.0, plot.scale) + 1.0;
  const PlotRect room{plot.area.left + inset, plot.area.top + inset, plot.area.width - 2.0 * inset,
                      plot.area.height - 2.0 * inset};
  std::vector<PlotRect> taken = fixed;
  std::vector<PlotRect> boxes;
  std::vector<const LabelShape*> used;
  for (std::size_t i = 0; i < plot.peaks.size(); ++i) {
    std::optional<PlotRect> chosen;
    for (const LabelShape& shape : shapes[i]) {
      for (const PlotPoint& corner : labelCorners(plot, plot.peaks[i], shape)) {
        const PlotRect box{corner.x, corner.y, shape.width, shape.height};
        if (!inside(room, box)) continue;
        if (std::any_of(taken.begin(), taken.end(), [&](const PlotRect& r) { return overlaps(r, box); })) continue;
        chosen = box;
        used.push_back(&shape);
        break;
      }
      if (chosen) break;
    }
    if (!chosen) return false;
    taken.push_back(*chosen);
    boxes.push_back(*chosen);
  }
  const double pad = 0.2 * plot.fontSize;
  const double line = (kAscent + kDescent) * plot.fontSize;
  for (std::size_t i = 0; i < plot.peaks.size(); ++i) {
    PlotMarker& marker = plot.peaks[i];
    marker.labelBox = boxes[i];
    marker.labelLines.clear();
    const std::vector<std::string>& lines = used[i]->lines;
    // A label beside its marker has its lines flush towards it; one above or below,
    // centred.
    const PlotRect& box = boxes[i];
    const bool leftOf = box.right() <= marker.at.x;
    const bool rightOf = box.left >= marker.at.x;
    const TextAnchor anchor = leftOf ? TextAnchor::end : rightOf ? TextAnchor::start : TextAnchor::middle;
    const double x = leftOf ? box.right() - pad : rightOf ? box.left + pad : box.left + box.width / 2.0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const double baseline = box.top + pad + static_cast<double>(k) * line + kAscent * plot.fontSize;
      marker.labelLines.push_back({{x, baseline}, lines[k], anchor});
    }
  }
  return true;
}

// The labels of the markers: the value above the frequency (or beside it on one line)
// where every one finds room, else the frequency alone, else none (the markers stay), so
// that no label stands for a peak while a larger one has none.
void placePeakLabels(Plot& plot) {
  std::vector<PlotRect> fixed = tickLabelBoxes(plot);
  for (const PlotMarker& marker : plot.peaks) fixed.push_back(markerBox(plot, marker));
  std::vector<std::vector<LabelShape>> full;
  std::vector<std::vector<LabelShape>> brief;
  for (const PlotMarker& marker : plot.peaks) {
    full.push_back({labelShape(plot, {marker.valueLabel, marker.label}),
                    labelShape(plot, {marker.label + ", " + marker.valueLabel})});
    brief.push_back({labelShape(plot, {marker.label})});
  }
  if (placeAll(plot, full, fixed)) return;
  placeAll(plot, brief, fixed);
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
  const double s =
      settings.scale > 0.0 && std::isfinite(settings.scale) ? settings.scale : plotScale(plot.width, plot.height);
  plot.scale = s;
  plot.fontSize = kPlotFontSize * s;

  // Step 1: the area inside the margins.
  const double top = (plot.title.empty() ? kTopMarginPlain : kTopMarginTitled) * s;
  plot.area = {kLeftMargin * s, top, std::max(plot.width - (kLeftMargin + kRightMargin) * s, 1.0),
               std::max(plot.height - top - kBottomMargin * s, 1.0)};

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
  setFrequencyTicks(plot);

  // Step 3: the points to draw, and from them the value axis.
  const CurveSelection selection = selectCurvePoints(spectrum.frequencies, spectrum.values, x, settings.decibels);
  bool nothing = false;
  const double valuePixelsPerTick = valueTickSpacing(plot);
  // A two-line label above a marker: the marker, a gap and two lines.
  const double headroom = 2.0 * kPlotMarkerSize * s + 2.0 + plot.fontSize * (0.25 + 2.0 * (kAscent + kDescent) + 0.4);
  PlotRange values =
      fittedValues(spectrum, settings, selection, peaks, x, headroom, plot.area.height, valuePixelsPerTick, nothing);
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
  setLinearTicks(y, valuePixelsPerTick, plot.valueStyle);

  // Step 4: the curve in pixels.
  plot.curve.reserve(selection.kept.size());
  for (const std::size_t i : selection.kept) {
    const double px = toPixel(x, spectrum.frequencies[i]);
    const double py = toPixel(y, shownValue(spectrum, settings, spectrum.values[i]));
    plot.curve.push_back(
        {pulledIn(px, plot.area.left, plot.area.right()), pulledIn(py, plot.area.top, plot.area.bottom())});
  }

  // Step 5: the markers of the peaks in the visible frequency range, each on the curve
  // as drawn at its pixel column; one above or below the values shown (a zoom) points at
  // the area's edge. A marker that would overlap a larger peak's is left out.
  if (settings.showPeaks) {
    std::vector<double> markerFrequencies;
    for (const PlotPeak& peak : peaks) {
      const double px = toPixel(x, peak.frequency);
      double py = toPixel(y, shownValue(spectrum, settings, peak.value));
      if (!std::isfinite(px) || px < plot.area.left || px > plot.area.right()) continue;
      if (std::isnan(py)) continue;
      if (const std::optional<double> onCurve = curveTop(plot.curve, px)) py = *onCurve;
      py = std::clamp(py, plot.area.top, plot.area.bottom());
      std::string value = readoutNumber(shownValue(spectrum, settings, peak.value), plot.valueStyle);
      if (!plot.valueUnitShown.empty()) value += " " + plot.valueUnitShown;
      PlotMarker marker;
      marker.at = {px, py};
      // A marker that would overlap a larger peak's (the peaks come largest first) is
      // left out: the larger one stands for both.
      const PlotRect box = markerBox(plot, marker);
      if (std::any_of(plot.peaks.begin(), plot.peaks.end(),
                      [&](const PlotMarker& m) { return overlaps(markerBox(plot, m), box); }))
        continue;
      marker.valueLabel = std::move(value);
      plot.peaks.push_back(std::move(marker));
      markerFrequencies.push_back(peak.frequency);
    }
    setFrequencyLabels(plot, spectrum.frequencies, markerFrequencies);
    placePeakLabels(plot);
  }
  return plot;
}

double plotScale(int width, int height) {
  return std::max(1.0, std::min(static_cast<double>(width) / 1200.0, static_cast<double>(height) / 700.0));
}

double plotTextWidth(std::string_view text, double fontSize) {
  // Advances of DejaVu Sans in ems, rounded up: digits 0.636, '.' and ' ' 0.318, capitals
  // up to 0.77 (a W is wider: 1.0), lower case up to 0.63 (m and w 0.98).
  double ems = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0u) == 0x80u) continue;  // a continuation byte: counted with its lead
    if (c >= '0' && c <= '9')
      ems += 0.64;
    else if (c == '.' || c == ',' || c == ' ' || c == ':' || c == ';' || c == '\'' || c == '|' || c == 'i' ||
             c == 'l' || c == 'j')
      ems += 0.34;
    else if (c == '-' || c == '(' || c == ')' || c == '[' || c == ']' || c == '/' || c == 'f' || c == 't' || c == 'r')
      ems += 0.42;
    else if (c == 'm' || c == 'w' || c == 'M' || c == 'W')
      ems += 1.0;
    else if (c >= 'A' && c <= 'Z')
      ems += 0.78;
    else
      ems += 0.64;
  }
  return ems * fontSize;
}

PlotRect plotTextBox(const PlotText& text, double fontSize) {
  const double width = plotTextWidth(text.text, fontSize);
  const double left = text.anchor == TextAnchor::start    ? text.at.x
                      : text.anchor == TextAnchor::middle ? text.at.x - width / 2.0
                                                          : text.at.x - width;
  return {left, text.at.y - kAscent * fontSize, width, (kAscent + kDescent) * fontSize};
}

std::vector<PlotText> frequencyTickTexts(const Plot& plot) {
  std::vector<PlotText> texts;
  const double baseline = plot.area.bottom() + (kTickLength + 1.0) * plot.scale + plot.fontSize;
  for (const PlotTick& t : plot.frequencyAxis.ticks)
    if (!t.label.empty()) texts.push_back({{std::floor(t.pixel) + 0.5, baseline}, t.label, TextAnchor::middle});
  return texts;
}

std::vector<PlotText> valueTickTexts(const Plot& plot) {
  std::vector<PlotText> texts;
  // Centred on the tick: the baseline sits a third of the font size below it.
  for (const PlotTick& t : plot.valueAxis.ticks)
    if (!t.label.empty())
      texts.push_back(
          {{plot.area.left - (kTickLength + 3.0) * plot.scale, std::floor(t.pixel) + 0.5 + plot.fontSize / 3.0},
           t.label,
           TextAnchor::end});
  return texts;
}

std::vector<PlotRect> tickLabelBoxes(const Plot& plot) {
  std::vector<PlotRect> boxes;
  for (const PlotText& t : frequencyTickTexts(plot)) boxes.push_back(plotTextBox(t, plot.fontSize));
  for (const PlotText& t : valueTickTexts(plot)) boxes.push_back(plotTextBox(t, plot.fontSize));
  return boxes;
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
