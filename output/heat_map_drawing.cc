/*
 * Turns a laid-out HeatMap into canvas calls: the area, ticks and colour bar arrive placed in the
 * map, and the code adds only tick lengths and text offsets, multiplied by map.scale. What is
 * drawn later lies on top, so the background comes first and the note over the cells last. Lines
 * pass through crispFor to sit on the pixel grid.
 */
#include "output/heat_map_drawing.h"

#include <array>
#include <cmath>
#include <vector>

#include "output/colour_map.h"
#include "output/plot_drawing.h"

namespace tavelo {
namespace {

constexpr double kTickLength = 5.0;

// An odd width is centred on the middle of a pixel and an even one on a pixel boundary, so both
// edges of the line fall between pixels: 10.3 becomes 10.5 at width 1 and 10 at width 2.
double crispFor(double pixel, double width) {
  return static_cast<int>(std::round(width)) % 2 == 1 ? std::floor(pixel) + 0.5 : std::round(pixel);
}

void frame(const PlotRect& r, double width, PlotCanvas& canvas) {
  canvas.strokeRectangle({crispFor(r.left, width), crispFor(r.top, width), std::floor(r.right()) - std::floor(r.left),
                          std::floor(r.bottom()) - std::floor(r.top)},
                         {kPlotFrame, width, false});
}

}  // namespace

void drawHeatMap(const HeatMap& map, PlotCanvas& canvas) {
  const double s = map.scale;
  const double font = kPlotFontSize * s;
  // crispFor tests the width for odd or even, so the pen needs a whole number: a scale of 1.5
  // gives 2.
  const double w = std::round(s);
  const PlotPen tick{kPlotFrame, w, false};
  const PlotRect& area = map.area;
  canvas.setTextSize(font);
  canvas.fillRectangle({0.0, 0.0, static_cast<double>(map.width), static_cast<double>(map.height)}, kPlotBackground);
  if (!map.title.empty()) canvas.text({map.width / 2.0, 22.0 * s}, map.title, TextAnchor::middle, kPlotText, false);

  // The cells, one image over the area.
  const std::span<const PlotColour> palette(viridis());
  canvas.image(area, {map.columns, map.rows, map.cells, palette});
  // Stroked after the image, which would otherwise cover the inner half of the line.
  frame(area, w, canvas);

  // The time below, the frequency on the left.
  const double bottom = crispFor(area.bottom(), w);
  for (const PlotTick& t : map.timeAxis.ticks) {
    const double x = crispFor(t.pixel, w);
    canvas.line({x, bottom}, {x, bottom + kTickLength * s}, tick);
    if (!t.label.empty())
      canvas.text({x, area.bottom() + kTickLength * s + font + s}, t.label, TextAnchor::middle, kPlotText, false);
  }
  canvas.text({area.left + area.width / 2.0, map.height - 8.0 * s}, map.timeAxis.title, TextAnchor::middle, kPlotText,
              false);
  const double left = crispFor(area.left, w);
  for (const PlotTick& t : map.frequencyAxis.ticks) {
    const double y = crispFor(t.pixel, w);
    // A tick without a label is shorter: at scale 2 it is 6 pixels long instead of 10.
    const double length = (t.label.empty() ? kTickLength - 2.0 : kTickLength) * s;
    canvas.line({left - length, y}, {left, y}, tick);
    if (!t.label.empty())
      canvas.text({area.left - (kTickLength + 3.0) * s, y + font / 3.0}, t.label, TextAnchor::end, kPlotText, false);
  }
  canvas.text({font + 4.0 * s, area.top + area.height / 2.0}, map.frequencyAxis.title, TextAnchor::middle, kPlotText,
              true);

  // The colour bar: the palette from the lightest at the top, its ticks and title right.
  std::array<std::uint8_t, kViridisSize> bar{};
  // Row 0 of the image is its top, so it takes the last palette index and the bottom row takes 0.
  // The index is one byte, which limits the palette to 256 colours.
  for (std::size_t k = 0; k < kViridisSize; ++k) bar[k] = static_cast<std::uint8_t>(kViridisSize - 1 - k);
  canvas.image(map.colourBar, {1, static_cast<int>(kViridisSize), bar, palette});
  frame(map.colourBar, w, canvas);
  const double barRight = crispFor(map.colourBar.right(), w);
  for (const PlotTick& t : map.levelAxis.ticks) {
    const double y = crispFor(t.pixel, w);
    canvas.line({barRight, y}, {barRight + kTickLength * s, y}, tick);
    canvas.text({barRight + (kTickLength + 3.0) * s, y + font / 3.0}, t.label, TextAnchor::start, kPlotText, false);
  }
  canvas.text({map.width - 8.0 * s, map.colourBar.top + map.colourBar.height / 2.0}, map.levelTitle, TextAnchor::middle,
              kPlotText, true);
  if (!map.note.empty())
    canvas.text({area.left + area.width / 2.0, area.top + area.height / 2.0}, map.note, TextAnchor::middle, kPlotFrame,
                false);
  // The text size stays set on the canvas, so the scaled one must not carry over to later drawing.
  canvas.setTextSize(kPlotFontSize);
}

}  // namespace tavelo
