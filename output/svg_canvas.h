#pragma once

// A PlotCanvas that writes a standalone SVG document: what is drawn becomes elements in
// drawing order, text is escaped for XML (a byte that is not UTF-8 and a noncharacter
// such as U+FFFE become U+FFFD, a control character is dropped, a tab reads as a blank),
// so the document is well-formed whatever the texts hold, and numbers are written with
// two decimals at most.

#include <string>
#include <string_view>

#include "output/plot_canvas.h"

namespace tavelo {

class SvgCanvas final : public PlotCanvas {
 public:
  SvgCanvas(int width, int height);

  // The whole document; the canvas stays usable (drawing more appends before the end).
  std::string document() const;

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
  void number(double value);
  void points(std::span<const PlotPoint> points);
  void stroke(const PlotPen& pen);
  // The x, y, width and height attributes of an element that covers `rect`.
  void placement(const PlotRect& rect);
  // "<rect" with its position and size, the element left open for its paint.
  void openRect(const PlotRect& rect);

  int width_;
  int height_;
  std::string body_;
  int clips_ = 0;
  double textSize_ = kPlotFontSize;
  bool clipping_ = false;
};

// `text` as XML character data or attribute text.
std::string escapeXml(std::string_view text);

}  // namespace tavelo
