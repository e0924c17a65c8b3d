#include "ui/qt/plot_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace tavelo::ui {
namespace {
constexpr int kBorder = 1;
// Lines kept before they are drawn, at most.
constexpr std::size_t kPendingLines = 4096;
}  // namespace

PlotBox::PlotBox(const QRect& rect, QWidget* parent)
    : QWidget(parent),
      image_(std::max(rect.width() - 2 * kBorder, 0), std::max(rect.height() - 2 * kBorder, 0), QImage::Format_RGB32) {
  setGeometry(rect);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  image_.fill(background());
}

SurfaceSize PlotBox::size() const { return {image_.width(), image_.height()}; }

void PlotBox::clear() {
  ++clearCount_;
  pending_.clear();  // the fill would erase them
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
  const QPoint end(x, y);
  const QColor colour(pen_.red, pen_.green, pen_.blue);
  if (!pending_.empty() && (colour != pendingColour_ || pending_.size() >= kPendingLines)) flush();
  if (pending_.empty()) update();
  pendingColour_ = colour;
  pending_.emplace_back(position_, end);
  position_ = end;
}

void PlotBox::flush() const {
  if (pending_.empty()) return;
  QPainter painter(&image_);
  // A flat cap leaves the end point to the next segment, as a polyline draws it. Each
  // line is drawn on its own, as by a painter of its own.
  painter.setPen(QPen(pendingColour_, 1, Qt::SolidLine, Qt::FlatCap));
  for (const QLine& line : pending_) painter.drawLine(line);
  pending_.clear();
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
