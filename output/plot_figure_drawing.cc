/*
 * Paints a finished PlotFigure onto a canvas without changing its layout; positions come from the
 * figure and sizes grow with its scale. Later strokes cover earlier ones, so the order carries
 * meaning: background and title, then per panel the grid and ticks, the clipped curves, the frame
 * and the peaks, and the legend over everything. One list of occupied boxes is passed through the
 * panels, so peak labels keep clear of the legend and of each other. Curves and markers take their
 * style from the legend entry of their trace.
 */
#include "output/plot_figure_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "output/plot_drawing.h"

namespace tavelo {
namespace {

constexpr double kTickLength = 5.0;
constexpr double kMarkerSize = 5.0;
constexpr double kCharWidth = 7.0;

// The middle of the pixel: 12.7 becomes 12.5, so a line one pixel wide fills one pixel row instead
// of straddling two.
double crisp(double pixel) { return std::floor(pixel) + 0.5; }

// A line of `width` pixels lies sharp when an odd width is centred on a pixel.
double crispFor(double pixel, double width) {
  // A width of 1 turns 12.7 into 12.5, while a width of 2 turns it into 13, the border between two
  // pixels.
  return static_cast<int>(std::round(width)) % 2 == 1 ? crisp(pixel) : std::round(pixel);
}

void drawFrequencyAxis(const PlotFigure& figure, const PlotPanel& panel, PlotCanvas& canvas) {
  const double s = figure.scale;
  const double font = kPlotFontSize * s;
  const PlotRect& area = panel.area;
  const PlotPen grid{kPlotGrid, std::round(s), true};
  const PlotPen tick{kPlotFrame, std::round(s), false};
  const double bottom = crispFor(area.bottom(), tick.width);
  for (const PlotTick& t : panel.frequencyAxis.ticks) {
    const double x = crispFor(t.pixel, tick.width);
    // A tick without a label is a minor one: two pixels shorter at scale 1 and without a grid
    // line.
    const double length = (t.label.empty() ? kTickLength - 2.0 : kTickLength) * s;
    if (!t.label.empty()) canvas.line({x, area.top}, {x, area.bottom()}, grid);
    canvas.line({x, bottom}, {x, bottom + length}, tick);
    if (panel.frequencyLabels && !t.label.empty())
      canvas.text({x, area.bottom() + kTickLength * s + font + s}, t.label, TextAnchor::middle, kPlotText, false);
  }
  // The title sits at the foot of the picture, not of the panel, so it suits only the lowest
  // panel.
  if (panel.frequencyLabels)
    canvas.text({area.left + area.width / 2.0, figure.height - 8.0 * s}, panel.frequencyAxis.title, TextAnchor::middle,
                kPlotText, false);
}

void drawValueAxis(const PlotFigure& figure, const PlotPanel& panel, PlotCanvas& canvas) {
  const double s = figure.scale;
  const double font = kPlotFontSize * s;
  const PlotRect& area = panel.area;
  const PlotPen grid{kPlotGrid, std::round(s), true};
  const PlotPen tick{kPlotFrame, std::round(s), false};
  const double left = crispFor(area.left, tick.width);
  for (const PlotTick& t : panel.valueAxis.ticks) {
    const double y = crispFor(t.pixel, tick.width);
    canvas.line({area.left, y}, {area.right(), y}, grid);
    canvas.line({left - kTickLength * s, y}, {left, y}, tick);
    // Text is placed by its baseline; a third of the font size below the tick roughly centres the
    // digits on it.
    canvas.text({area.left - (kTickLength + 3.0) * s, y + font / 3.0}, t.label, TextAnchor::end, kPlotText, false);
  }
  canvas.text({font + 4.0 * s, area.top + area.height / 2.0}, panel.valueAxis.title, TextAnchor::middle, kPlotText,
              true);
}

void drawPeaks(const PlotFigure& figure, const PlotPanel& panel, PlotCanvas& canvas, std::vector<PlotRect>& taken) {
  const double s = figure.scale;
  const double font = kPlotFontSize * s;
  const double size = kMarkerSize * s;
  for (const PlotFigureCurve& curve : panel.curves) {
    // Without a legend entry for the trace, the default style of its index is used, so the lookup
    // cannot run past the list.
    const PlotColour colour = figure.legend.entries.size() > curve.trace
                                  ? figure.legend.entries[curve.trace].style.colour
                                  : traceStyle(curve.trace).colour;
    for (const PlotMarker& peak : curve.peaks) {
      const double x = peak.at.x;
      // The triangle points down and its tip stays a little above the peak. At scale 1 a peak at y
      // = 200 has its tip at 198, its flat side at 188 and the label's baseline at 185.
      const double y = peak.at.y - 2.0 * s;
      const std::array<PlotPoint, 3> triangle = {PlotPoint{x, y}, PlotPoint{x - size, y - 2.0 * size},
                                                 PlotPoint{x + size, y - 2.0 * size}};
      canvas.fillPolygon(triangle, colour);
      // The label, one line above the marker, or beside it (on the side with room) where
      // above leaves the area; only where it covers nothing already written.
      const std::string line = peak.label + ", " + peak.valueLabel;
      // An estimate from the byte count; the canvas is not asked for the real width.
      const double width = kCharWidth * s * static_cast<double>(line.size());
      double baseline = y - 2.0 * size - 3.0 * s;
      PlotRect box{x - width / 2.0, baseline - font, width, font + 4.0 * s};
      if (box.top < panel.area.top) {
        // The baseline is kept at least one font size below the top edge, so that the text beside
        // the marker does not leave the area upwards.
        baseline = std::max(y + font / 3.0, panel.area.top + font);
        const bool right = x + size + 4.0 * s + width <= panel.area.right();
        box = {right ? x + size + 4.0 * s : x - size - 4.0 * s - width, baseline - font, width, font + 4.0 * s};
      }
      // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
      // requires. A label wider than the area then starts at the left edge and is dropped by the
      // next test.
      box.left = std::clamp(box.left, panel.area.left, std::max(panel.area.left, panel.area.right() - width));
      if (box.top < panel.area.top || box.right() > panel.area.right()) continue;
      // Two boxes overlap when they do so both across and down; boxes that only share an edge are
      // allowed.
      const bool free = std::none_of(taken.begin(), taken.end(), [&](const PlotRect& r) {
        return r.left < box.right() && box.left < r.right() && r.top < box.bottom() && box.top < r.bottom();
      });
      // Only the label is given up, the marker is already drawn. Peaks are taken in list order, so
      // earlier ones get the room first.
      if (!free) continue;
      taken.push_back(box);
      canvas.text({box.left, baseline}, line, TextAnchor::start, colour, false);
    }
  }
}

void drawLegend(const PlotFigure& figure, PlotCanvas& canvas) {
  const PlotLegend& legend = figure.legend;
  if (legend.entries.empty()) return;
  const double s = figure.scale;
  const double font = kPlotFontSize * s;
  // Filled first, so that curves and grid do not show through behind the names.
  canvas.fillRectangle(legend.box, kPlotBackground);
  canvas.strokeRectangle(legend.box, {kPlotFrame, std::round(s), false});
  // The middle of the first line: 6 of padding and half of the 16 a line takes.
  double y = legend.box.top + (6.0 + 8.0) * s;
  const double sampleLeft = legend.box.left + 6.0 * s;
  for (const PlotLegendEntry& entry : legend.entries) {
    // Stops at the first entry whose text would pass the lower edge, which happens when the box
    // was cut to a small area.
    if (y + font / 3.0 > legend.box.bottom()) break;
    canvas.line({sampleLeft, y}, {sampleLeft + 24.0 * s, y}, {entry.style.colour, 2.0 * s, entry.style.dashed});
    canvas.text({sampleLeft + 30.0 * s, y + font / 3.0}, entry.name, TextAnchor::start, kPlotText, false);
    y += 16.0 * s;
  }
}

}  // namespace

void drawFigure(const PlotFigure& figure, PlotCanvas& canvas) {
  const double s = figure.scale;
  // Set before any text is drawn and put back to the unscaled size at the end, so later users of
  // the canvas do not inherit this figure's scale.
  canvas.setTextSize(kPlotFontSize * s);
  canvas.fillRectangle({0.0, 0.0, static_cast<double>(figure.width), static_cast<double>(figure.height)},
                       kPlotBackground);
  if (!figure.title.empty())
    canvas.text({figure.width / 2.0, 22.0 * s}, figure.title, TextAnchor::middle, kPlotText, false);
  std::vector<PlotRect> taken;
  // Entered before any peak, since the legend is painted last and would hide a label under it.
  if (!figure.legend.entries.empty()) taken.push_back(figure.legend.box);
  for (const PlotPanel& panel : figure.panels) {
    drawFrequencyAxis(figure, panel, canvas);
    drawValueAxis(figure, panel, canvas);
    // Needed because curve points may lie far outside the area. The clip ends before the frame and
    // the peaks, so these are not cut at the edge.
    canvas.beginClip(panel.area);
    for (const PlotFigureCurve& curve : panel.curves) {
      const TraceStyle style = figure.legend.entries.size() > curve.trace ? figure.legend.entries[curve.trace].style
                                                                          : traceStyle(curve.trace);
      canvas.polyline(curve.points, {style.colour, s, style.dashed});
    }
    canvas.endClip();
    const PlotRect& area = panel.area;
    const double w = std::round(s);
    // The size is a difference of whole pixels, so the far edges land as sharply as the near ones:
    // from 84 to 1172 with a width of 1, the frame runs from 84.5 to 84.5 + 1088 = 1172.5.
    canvas.strokeRectangle(
        {crispFor(area.left, w), crispFor(area.top, w), std::floor(area.right()) - std::floor(area.left),
         std::floor(area.bottom()) - std::floor(area.top)},
        {kPlotFrame, w, false});
    drawPeaks(figure, panel, canvas, taken);
    if (!panel.note.empty())
      canvas.text({area.left + area.width / 2.0, area.top + area.height / 2.0}, panel.note, TextAnchor::middle,
                  kPlotFrame, false);
  }
  drawLegend(figure, canvas);
  canvas.setTextSize(kPlotFontSize);
}

}  // namespace tavelo
