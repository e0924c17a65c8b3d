#pragma once

// The plot box: a control with a one-pixel border around a backing image. Drawing goes to
// the image and the box's paint event shows it, so the window being uncovered shows the
// plot as it was. The box paints all of itself, so repainting it never paints (and never
// raises a paint request of) the dialog beneath.

#include <functional>
#include <vector>

#include <QImage>
#include <QLine>
#include <QWidget>

#include "ui/platform.h"

namespace tavelo::ui {

class PlotBox final : public QWidget, public DrawingSurface {
 public:
  // `rect` is the whole control, border included, in its parent's pixels.
  PlotBox(const QRect& rect, QWidget* parent);

  // The backing image: the client area, without the border, with every line drawn so far.
  const QImage& image() const {
    flush();
    return image_;
  }
  // How many times the box has been cleared, for tests of the paint handling.
  int clearCount() const { return clearCount_; }
  // What a double-click on the box does (the dialog opens the spectrum view).
  void onDoubleClick(std::function<void()> action) { doubleClick_ = std::move(action); }

  // --- DrawingSurface.
  SurfaceSize size() const override;
  void clear() override;
  Colour setPen(Colour colour) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QColor background() const;
  // Draws the lines kept for drawing, with one painter: a painter per line would cost
  // far more than the line, and a large spectrum's preview has millions.
  void flush() const;

  mutable QImage image_;
  mutable std::vector<QLine> pending_;  // in the order drawn, all in pendingColour_
  QColor pendingColour_;
  Colour pen_{};  // black, as a fresh drawing context has
  QPoint position_;
  int clearCount_ = 0;
  std::function<void()> doubleClick_;
};

}  // namespace tavelo::ui
