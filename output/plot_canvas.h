#pragma once

// What the spectrum plot is drawn with: a handful of primitives that every backend (SVG
// text, a Qt image or widget) provides the same way, so that drawPlot makes the same
// picture on each. Coordinates are pixels of the picture, origin top left, y downwards;
// a pixel's centre lies at +0.5, so a one-pixel line at x = 10.5 covers column 10 exactly.

#include <cstdint>
#include <span>
#include <string_view>

#include "output/plot_model.h"

namespace tavelo {

struct PlotColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(PlotColour, PlotColour) = default;
};

struct PlotPen {
  PlotColour colour;
  double width = 1.0;
  bool dashed = false;  // dashes of 4 pixels, gaps of 3
};

// An image of palette indices, borrowed: `indices` holds rows x columns of them, the top
// row first, each naming an entry of `palette`.
struct PlotImage {
  int columns = 0;
  int rows = 0;
  std::span<const std::uint8_t> indices;
  std::span<const PlotColour> palette;
};

// The font of every text: this family at kPlotFontSize pixels.
inline constexpr std::string_view kPlotFontFamily = "DejaVu Sans";

class PlotCanvas {
 public:
  virtual ~PlotCanvas() = default;

  virtual void fillRectangle(const PlotRect& rect, PlotColour colour) = 0;
  virtual void strokeRectangle(const PlotRect& rect, const PlotPen& pen) = 0;
  virtual void line(PlotPoint from, PlotPoint to, const PlotPen& pen) = 0;
  // An open line through the points in order; fewer than two points draw nothing.
  virtual void polyline(std::span<const PlotPoint> points, const PlotPen& pen) = 0;
  // A closed, filled shape.
  virtual void fillPolygon(std::span<const PlotPoint> points, PlotColour colour) = 0;
  // UTF-8 text on a baseline through `at`, which is its start, middle or end; `upwards`
  // turns it a quarter anticlockwise about `at`, reading from bottom to top.
  virtual void text(PlotPoint at, std::string_view text, TextAnchor anchor, PlotColour colour, bool upwards) = 0;
  // The image stretched over `rect`, each index a sharp-edged cell (no smoothing).
  virtual void image(const PlotRect& rect, const PlotImage& image) = 0;
  // The font size of the texts that follow, in pixels; kPlotFontSize until it is set.
  virtual void setTextSize(double pixels) = 0;
  // Until endClip, nothing is drawn outside `rect`. Clips do not nest.
  virtual void beginClip(const PlotRect& rect) = 0;
  virtual void endClip() = 0;
};

}  // namespace tavelo
