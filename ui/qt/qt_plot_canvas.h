#pragma once

// The plot canvas with QPainter: the same primitives as the SVG canvas, antialiased, on
// any paint device (a QImage for PNG files, the spectrum view's widget on screen).

#include <QPainter>

#include "output/plot_canvas.h"

namespace tavelo::ui {

class QtPlotCanvas final : public PlotCanvas {
 public:
  // Paints with `painter`, which stays owned by the caller and active while drawing.
  explicit QtPlotCanvas(QPainter& painter);

  void fillRectangle(const PlotRect& rect, PlotColour colour) override;
  void strokeRectangle(const PlotRect& rect, const PlotPen& pen) override;
  void line(PlotPoint from, PlotPoint to, const PlotPen& pen) override;
  void polyline(std::span<const PlotPoint> points, const PlotPen& pen) override;
  void fillPolygon(std::span<const PlotPoint> points, PlotColour colour) override;
  void text(PlotPoint at, std::string_view text, TextAnchor anchor, PlotColour colour, bool upwards) override;
  void image(const PlotRect& rect, const PlotImage& image) override;
  void setTextSize(double pixels) override;
  void beginClip(const PlotRect& rect) override;
  void endClip() override;

 private:
  QPainter& painter_;
};

}  // namespace tavelo::ui
