#include "ui/qt/qt_plot_canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPolygonF>

namespace tavelo::ui {
namespace {

QColor qColour(PlotColour colour) { return QColor(colour.red, colour.green, colour.blue); }

QPen qPen(const PlotPen& pen) {
  QPen result(qColour(pen.colour), pen.width, pen.dashed ? Qt::CustomDashLine : Qt::SolidLine, Qt::FlatCap,
              Qt::RoundJoin);
  // Dash lengths are in pen widths: 4 on, 3 off, as the SVG's dash array says.
  if (pen.dashed) result.setDashPattern({4.0 / pen.width, 3.0 / pen.width});
  // With no scaling a cosmetic pen draws the same line, and Qt strokes it many times
  // faster: it matters for a curve of thousands of tall segments.
  result.setCosmetic(true);
  return result;
}

QRectF qRect(const PlotRect& rect) { return QRectF(rect.left, rect.top, rect.width, rect.height); }

QPolygonF qPolygon(std::span<const PlotPoint> points) {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const PlotPoint& p : points) polygon.append(QPointF(p.x, p.y));
  return polygon;
}

}  // namespace

QtPlotCanvas::QtPlotCanvas(QPainter& painter) : painter_(painter) {
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  QFont font(QString::fromUtf8(kPlotFontFamily.data(), static_cast<qsizetype>(kPlotFontFamily.size())));
  font.setPixelSize(static_cast<int>(kPlotFontSize));
  painter_.setFont(font);
}

void QtPlotCanvas::fillRectangle(const PlotRect& rect, PlotColour colour) {
  painter_.fillRect(qRect(rect), qColour(colour));
}

void QtPlotCanvas::strokeRectangle(const PlotRect& rect, const PlotPen& pen) {
  painter_.setPen(qPen(pen));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(qRect(rect));
}

void QtPlotCanvas::line(PlotPoint from, PlotPoint to, const PlotPen& pen) {
  painter_.setPen(qPen(pen));
  painter_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
}

void QtPlotCanvas::polyline(std::span<const PlotPoint> points, const PlotPen& pen) {
  if (points.size() < 2) return;
  if (pen.width <= 1.0) {
    painter_.setPen(qPen(pen));
    painter_.drawPolyline(qPolygon(points));
    return;
  }
  // A wide line is stroked as one outline, and Qt fills a long zigzag's outline in time
  // that grows with the square of its points (seconds for a curve of 8000 tall segments).
  // The one-pixel line is fast at any length: a wide one is drawn as one-pixel lines
  // shifted across its width, left to right and top to bottom, which covers the pixels
  // of the wide stroke, smoothed alike.
  PlotPen thin = pen;
  thin.width = 1.0;
  painter_.setPen(qPen(thin));
  const QPolygonF line = qPolygon(points);
  const double reach = (pen.width - 1.0) / 2.0;
  const int steps = static_cast<int>(std::ceil(pen.width - 1.0));
  for (int k = 0; k <= steps; ++k) {
    const double shift = steps == 0 ? 0.0 : -reach + 2.0 * reach * k / steps;
    painter_.drawPolyline(line.translated(shift, 0.0));
    painter_.drawPolyline(line.translated(0.0, shift));
  }
}

void QtPlotCanvas::fillPolygon(std::span<const PlotPoint> points, PlotColour colour) {
  if (points.size() < 3) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(qColour(colour));
  painter_.drawPolygon(qPolygon(points));
  painter_.setBrush(Qt::NoBrush);
}

void QtPlotCanvas::text(PlotPoint at, std::string_view text, TextAnchor anchor, PlotColour colour, bool upwards) {
  if (text.empty()) return;
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const double width = QFontMetricsF(painter_.font()).horizontalAdvance(shown);
  const double shift = anchor == TextAnchor::start ? 0.0 : anchor == TextAnchor::middle ? width / 2 : width;
  painter_.save();
  painter_.setPen(qColour(colour));
  painter_.translate(at.x, at.y);
  if (upwards) painter_.rotate(-90.0);
  painter_.drawText(QPointF(-shift, 0.0), shown);
  painter_.restore();
}

void QtPlotCanvas::image(const PlotRect& rect, const PlotImage& image) {
  if (image.columns <= 0 || image.rows <= 0 || image.palette.empty()) return;
  const std::size_t count = static_cast<std::size_t>(image.columns) * static_cast<std::size_t>(image.rows);
  if (image.indices.size() < count) return;
  QImage cells(image.columns, image.rows, QImage::Format_Indexed8);
  if (cells.isNull()) return;
  QList<QRgb> table;
  for (const PlotColour c : image.palette) table.append(qRgb(c.red, c.green, c.blue));
  cells.setColorTable(table);
  const std::size_t last = image.palette.size() - 1;
  for (int r = 0; r < image.rows; ++r) {
    uchar* line = cells.scanLine(r);
    const std::uint8_t* from =
        image.indices.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(image.columns);
    for (int c = 0; c < image.columns; ++c) line[c] = static_cast<uchar>(std::min<std::size_t>(from[c], last));
  }
  // Sharp cells: no smoothing when the image is stretched.
  painter_.save();
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.drawImage(qRect(rect), cells);
  painter_.restore();
}

void QtPlotCanvas::setTextSize(double pixels) {
  QFont font = painter_.font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  painter_.setFont(font);
}

void QtPlotCanvas::beginClip(const PlotRect& rect) { painter_.setClipRect(qRect(rect)); }

void QtPlotCanvas::endClip() { painter_.setClipping(false); }

}  // namespace tavelo::ui
