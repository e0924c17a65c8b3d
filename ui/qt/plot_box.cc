#include "ui/qt/plot_box.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace tavelo::ui {
namespace {
constexpr int kBorder = 1;
// Lines kept before they are drawn, at most.
constexpr std::size_t kPendingLines = 4096;
// Vertical segments whose ends lie within this many pixels of the image are gathered in
// columns; the painter's clipping of farther ones is left to the painter.
constexpr int kColumnReach = 1 << 16;
}  // namespace

PlotBox::PlotBox(const QRect& rect, QWidget* parent)
    : QWidget(parent),
      image_(std::max(rect.width() - 2 * kBorder, 0), std::max(rect.height() - 2 * kBorder, 0), QImage::Format_RGB32),
      columnEdges_(static_cast<std::size_t>(image_.height()) + 1, 0) {
  setGeometry(rect);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  image_.fill(background());
}

SurfaceSize PlotBox::size() const { return {image_.width(), image_.height()}; }

void PlotBox::clear() {
  ++clearCount_;
  pending_.clear();  // the fill would erase them
  if (column_ >= 0) std::fill(columnEdges_.begin() + columnLow_, columnEdges_.begin() + columnHigh_ + 1, 0);
  column_ = -1;
  image_.fill(background());
  repaint();
}

Colour PlotBox::setPen(Colour colour) {
  const Colour earlier = pen_;
  pen_ = colour;
  return earlier;
}

void PlotBox::moveTo(int x, int y) { position_ = {x, y}; }

void PlotBox::lineTo(int x, int y) {
  const QPoint start = position_;
  const QPoint end(x, y);
  position_ = end;
  if (!nothingPending() && pen_ != pendingPen_) flush();
  if (nothingPending()) update();
  pendingPen_ = pen_;
  const int height = image_.height();
  if (drawing_ == LineDrawing::columns && start.x() == x && x >= 0 && x < image_.width() &&
      std::abs(start.y()) <= kColumnReach && std::abs(y) <= kColumnReach) {
    // A flat-capped one-pixel vertical line covers the rows from its upper end to just
    // above its lower end, whichever way it runs; one of no length covers its point.
    const int top = std::min(start.y(), y);
    const int bottom = start.y() == y ? y + 1 : std::max(start.y(), y);
    const int low = std::clamp(top, 0, height), high = std::clamp(bottom, 0, height);
    if (low >= high) return;
    if (column_ != x) {
      drawColumn();
      column_ = x;
      columnLow_ = low;
      columnHigh_ = high;
    }
    ++columnEdges_[static_cast<std::size_t>(low)];
    --columnEdges_[static_cast<std::size_t>(high)];
    columnLow_ = std::min(columnLow_, low);
    columnHigh_ = std::max(columnHigh_, high);
    return;
  }
  // One colour paints opaquely, so the lines and the column may reach the image in any order.
  if (pending_.size() >= kPendingLines) drawPendingLines();
  pending_.emplace_back(start, end);
}

void PlotBox::flush() const {
  drawColumn();
  drawPendingLines();
}

void PlotBox::drawPendingLines() const {
  if (pending_.empty()) return;
  QPainter painter(&image_);
  // A flat cap leaves the end point to the next segment, as a polyline draws it. Each
  // line is drawn on its own, as by a painter of its own.
  painter.setPen(QPen(QColor(pendingPen_.red, pendingPen_.green, pendingPen_.blue), 1, Qt::SolidLine, Qt::FlatCap));
  for (const QLine& line : pending_) painter.drawLine(line);
  pending_.clear();
}

void PlotBox::drawColumn() const {
  if (column_ < 0) return;
  // The image is 32-bit RGB, as the painter writes it: 0xffRRGGBB.
  const QRgb colour = qRgb(pendingPen_.red, pendingPen_.green, pendingPen_.blue);
  uchar* const bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  int covering = 0;
  for (int row = columnLow_; row < columnHigh_; ++row) {
    covering += std::exchange(columnEdges_[static_cast<std::size_t>(row)], 0);
    if (covering > 0) reinterpret_cast<QRgb*>(bits + row * stride)[column_] = colour;
  }
  columnEdges_[static_cast<std::size_t>(columnHigh_)] = 0;
  column_ = -1;
}

void PlotBox::paintEvent(QPaintEvent*) {
  flush();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawImage(kBorder, kBorder, image_);
}

void PlotBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (doubleClick_ && event->button() == Qt::LeftButton) {
    doubleClick_();
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

QColor PlotBox::background() const { return palette().color(QPalette::Base); }

}  // namespace tavelo::ui
