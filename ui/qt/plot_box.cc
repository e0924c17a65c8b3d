#include "ui/qt/plot_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace tavelo::ui {
namespace {
constexpr int kBorder = 1;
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
  {
    QPainter painter(&image_);
    // A flat cap leaves the end point to the next segment, as a polyline draws it.
    QPen pen(QColor(pen_.red, pen_.green, pen_.blue), 1, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(position_, end);
  }
  position_ = end;
  update();
}

void PlotBox::paintEvent(QPaintEvent*) {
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
