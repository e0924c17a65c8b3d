#include "output/plot_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tavelo {
namespace {

constexpr double kTickLength = 5.0;
constexpr double kMarkerSize = 5.0;
// About the width of a character of the plot's font, to find room for a label.
constexpr double kCharWidth = 7.0;

// The centre of the pixel a coordinate falls in: a one-pixel line there is sharp.
double crisp(double pixel) { return std::floor(pixel) + 0.5; }

void drawFrequencyAxis(const Plot& plot, PlotCanvas& canvas) {
  const PlotRect& area = plot.area;
  const PlotPen grid{kPlotGrid, 1.0, true};
  const PlotPen tick{kPlotFrame, 1.0, false};
  const double bottom = crisp(area.bottom());
  for (const PlotTick& t : plot.frequencyAxis.ticks) {
    const double x = crisp(t.pixel);
    const double length = t.label.empty() ? kTickLength - 2.0 : kTickLength;
    if (!t.label.empty()) canvas.line({x, area.top}, {x, area.bottom()}, grid);
    canvas.line({x, bottom}, {x, bottom + length}, tick);
    if (!t.label.empty())
      canvas.text({x, area.bottom() + kTickLength + kPlotFontSize + 1.0}, t.label, TextAnchor::middle, kPlotText,
                  false);
  }
  canvas.text({area.left + area.width / 2.0, plot.height - 8.0}, plot.frequencyAxis.title, TextAnchor::middle,
              kPlotText, false);
}

void drawValueAxis(const Plot& plot, PlotCanvas& canvas) {
  const PlotRect& area = plot.area;
  const PlotPen grid{kPlotGrid, 1.0, true};
  const PlotPen tick{kPlotFrame, 1.0, false};
  const double left = crisp(area.left);
  for (const PlotTick& t : plot.valueAxis.ticks) {
    const double y = crisp(t.pixel);
    canvas.line({area.left, y}, {area.right(), y}, grid);
    canvas.line({left - kTickLength, y}, {left, y}, tick);
    // Centred on the tick: the baseline sits a third of the font size below it.
    canvas.text({area.left - kTickLength - 3.0, y + kPlotFontSize / 3.0}, t.label, TextAnchor::end, kPlotText, false);
  }
  canvas.text({kPlotFontSize + 4.0, area.top + area.height / 2.0}, plot.valueAxis.title, TextAnchor::middle, kPlotText,
              true);
}

bool overlaps(const PlotRect& a, const PlotRect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool covers(const std::vector<PlotRect>& taken, const PlotRect& box) {
  return std::any_of(taken.begin(), taken.end(), [&](const PlotRect& r) { return overlaps(r, box); });
}

double textWidth(const std::string& text) { return kCharWidth * static_cast<double>(text.size()); }

void drawPeaks(const Plot& plot, PlotCanvas& canvas) {
  // The peaks come largest first: a label that would cover an earlier one is left out,
  // its marker stays.
  std::vector<PlotRect> taken;
  for (const PlotMarker& peak : plot.peaks) {
    // A small triangle pointing down at the peak, its labels above it.
    const double x = peak.at.x;
    const double y = peak.at.y - 2.0;
    const std::array<PlotPoint, 3> triangle = {PlotPoint{x, y}, PlotPoint{x - kMarkerSize, y - 2.0 * kMarkerSize},
                                               PlotPoint{x + kMarkerSize, y - 2.0 * kMarkerSize}};
    canvas.fillPolygon(triangle, kPlotPeak);
    // The frequency right above the marker, the value above that; a peak near the top
    // has them on one line beside it, on the side with room.
    const double baseline = y - 2.0 * kMarkerSize - 3.0;
    if (baseline - 2.0 * kPlotFontSize - 1.0 >= plot.area.top) {
      const double width = std::max(textWidth(peak.label), textWidth(peak.valueLabel));
      const PlotRect box{x - width / 2, baseline - 2.0 * kPlotFontSize - 1.0, width, 2.0 * kPlotFontSize + 4.0};
      if (covers(taken, box)) continue;
      taken.push_back(box);
      canvas.text({x, baseline}, peak.label, TextAnchor::middle, kPlotPeak, false);
      canvas.text({x, baseline - kPlotFontSize - 1.0}, peak.valueLabel, TextAnchor::middle, kPlotPeak, false);
    } else {
      const std::string line = peak.label + ", " + peak.valueLabel;
      const double width = textWidth(line);
      const bool right = x + kMarkerSize + 4.0 + width <= plot.area.right();
      const double start = right ? x + kMarkerSize + 4.0 : x - kMarkerSize - 4.0 - width;
      const double lineBaseline = y + kPlotFontSize / 3.0;
      const PlotRect box{start, lineBaseline - kPlotFontSize, width, kPlotFontSize + 4.0};
      if (covers(taken, box)) continue;
      taken.push_back(box);
      canvas.text({right ? start : start + width, lineBaseline}, line, right ? TextAnchor::start : TextAnchor::end,
                  kPlotPeak, false);
    }
  }
}

}  // namespace

void drawPlot(const Plot& plot, PlotCanvas& canvas) {
  const PlotRect& area = plot.area;
  canvas.fillRectangle({0.0, 0.0, static_cast<double>(plot.width), static_cast<double>(plot.height)}, kPlotBackground);
  if (!plot.title.empty()) canvas.text({plot.width / 2.0, 22.0}, plot.title, TextAnchor::middle, kPlotText, false);

  // The grid lines span the area exactly; the ticks and labels lie outside it.
  drawFrequencyAxis(plot, canvas);
  drawValueAxis(plot, canvas);

  canvas.beginClip(area);
  canvas.polyline(plot.curve, {kPlotCurve, 1.0, false});
  canvas.endClip();

  canvas.strokeRectangle({crisp(area.left), crisp(area.top), std::floor(area.right()) - std::floor(area.left),
                          std::floor(area.bottom()) - std::floor(area.top)},
                         {kPlotFrame, 1.0, false});
  drawPeaks(plot, canvas);
  if (!plot.note.empty())
    canvas.text({area.left + area.width / 2.0, area.top + area.height / 2.0}, plot.note, TextAnchor::middle, kPlotFrame,
                false);
}

}  // namespace tavelo
