/*
 * Paints a finished Plot onto any PlotCanvas, back to front: background and title, both axes with
 * their grids, the curve, the frame, the peak markers and last the note. Positions come ready in
 * pixels from the plot, so nothing here maps data values. Fixed distances are mostly multiplied by
 * plot.scale, and lines are snapped to pixel centres. The only state carried between steps is the
 * canvas's text size and clip.
 */
#include "output/plot_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tavelo {
namespace {

// The centre of the pixel a coordinate falls in: a one-pixel line there is sharp.
double crisp(double pixel) { return std::floor(pixel) + 0.5; }

// Lines are a whole number of pixels wide, so that they look the same at every size.
double lineWidth(const Plot& plot) { return std::max(1.0, std::round(plot.scale)); }

void drawFrequencyAxis(const Plot& plot, PlotCanvas& canvas) {
  const PlotRect& area = plot.area;
  const double s = plot.scale;
  const PlotPen grid{kPlotGrid, lineWidth(plot), true};
  const PlotPen tick{kPlotFrame, lineWidth(plot), false};
  const double bottom = crisp(area.bottom());
  for (const PlotTick& t : plot.frequencyAxis.ticks) {
    const double x = crisp(t.pixel);
    const double length = (t.label.empty() ? kPlotTickLength - 2.0 : kPlotTickLength) * s;
    // Only labelled ticks get a grid line, so minor logarithmic ticks show as short marks below
    // the area and don't crowd it.
    if (!t.label.empty()) canvas.line({x, area.top}, {x, area.bottom()}, grid);
    canvas.line({x, bottom}, {x, bottom + length}, tick);
  }
  for (const PlotText& t : frequencyTickTexts(plot)) canvas.text(t.at, t.text, t.anchor, kPlotText, false);
  canvas.text({area.left + area.width / 2.0, plot.height - 8.0 * s}, plot.frequencyAxis.title, TextAnchor::middle,
              kPlotText, false);
}

void drawValueAxis(const Plot& plot, PlotCanvas& canvas) {
  const PlotRect& area = plot.area;
  const double s = plot.scale;
  const PlotPen grid{kPlotGrid, lineWidth(plot), true};
  const PlotPen tick{kPlotFrame, lineWidth(plot), false};
  const double left = crisp(area.left);
  for (const PlotTick& t : plot.valueAxis.ticks) {
    const double y = crisp(t.pixel);
    // Unlike on the frequency axis, a tick without a label gets its grid line and full length here
    // too.
    canvas.line({area.left, y}, {area.right(), y}, grid);
    canvas.line({left - kPlotTickLength * s, y}, {left, y}, tick);
  }
  for (const PlotText& t : valueTickTexts(plot)) canvas.text(t.at, t.text, t.anchor, kPlotText, false);
  canvas.text({plot.fontSize + 4.0 * s, area.top + area.height / 2.0}, plot.valueAxis.title, TextAnchor::middle,
              kPlotText, true);
}

void drawPeaks(const Plot& plot, PlotCanvas& canvas) {
  const double m = kPlotMarkerSize * plot.scale;
  for (const PlotMarker& peak : plot.peaks) {
    // A small triangle pointing down at the peak; its label where the layout put it.
    const double x = peak.at.x;
    const double y = peak.at.y - 2.0;
    // The tip is at y and the flat top 2m above it, 2m wide: with m = 4 and y = 98 the top edge
    // runs at 90 from x - 4 to x + 4.
    const std::array<PlotPoint, 3> triangle = {PlotPoint{x, y}, PlotPoint{x - m, y - 2.0 * m},
                                               PlotPoint{x + m, y - 2.0 * m}};
    canvas.fillPolygon(triangle, kPlotPeak);
    for (const PlotText& line : peak.labelLines) canvas.text(line.at, line.text, line.anchor, kPlotPeak, false);
  }
}

}  // namespace

void drawPlot(const Plot& plot, PlotCanvas& canvas) {
  const PlotRect& area = plot.area;
  const double s = plot.scale;
  canvas.setTextSize(plot.fontSize);
  canvas.fillRectangle({0.0, 0.0, static_cast<double>(plot.width), static_cast<double>(plot.height)}, kPlotBackground);
  if (!plot.title.empty()) canvas.text({plot.width / 2.0, 22.0 * s}, plot.title, TextAnchor::middle, kPlotText, false);

  // The grid lines span the area exactly; the ticks and labels lie outside it.
  drawFrequencyAxis(plot, canvas);
  drawValueAxis(plot, canvas);

  // Curve points outside the area are cut at its border. The clip ends before the peaks, whose
  // markers and labels may reach past the area.
  canvas.beginClip(area);
  canvas.polyline(plot.curve, {kPlotCurve, lineWidth(plot), false});
  canvas.endClip();

  // Flooring both edges before subtracting puts the far sides on pixel centres too: left 60.3 and
  // right 700.8 give a start of 60.5 and a width of 640, ending at 700.5.
  canvas.strokeRectangle({crisp(area.left), crisp(area.top), std::floor(area.right()) - std::floor(area.left),
                          std::floor(area.bottom()) - std::floor(area.top)},
                         {kPlotFrame, lineWidth(plot), false});
  drawPeaks(plot, canvas);
  if (!plot.note.empty())
    canvas.text({area.left + area.width / 2.0, area.top + area.height / 2.0}, plot.note, TextAnchor::middle, kPlotFrame,
                false);
  // The text size stays set on the canvas, so the default is put back for whatever is drawn next.
  canvas.setTextSize(kPlotFontSize);
}

}  // namespace tavelo
