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

  // How lines reach the image. `columns` gathers the vertical segments of one pixel column
  // and sets the pixels they cover at once (a large spectrum's preview is millions of them
  // in a few hundred columns); `eachLine` draws every segment with the painter, the
  // reference the columns are checked against. Both give the same image.
  enum class LineDrawing { columns, eachLine };
  void setLineDrawing(LineDrawing drawing) {
    flush();
    drawing_ = drawing;
  }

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
  void drawPendingLines() const;
  // Sets the pixels the column's segments cover, in pendingPen_, and empties it.
  void drawColumn() const;
  bool nothingPending() const { return pending_.empty() && column_ < 0; }

  mutable QImage image_;
  SurfaceSize size_;                    // the image's
  mutable std::vector<QLine> pending_;  // in the order drawn, all in pendingPen_
  // The vertical segments kept for column column_ (-1: none), all in pendingPen_: a
  // difference array over the rows, +1 where a segment's pixels begin and -1 past their
  // end, nonzero only within [columnLow_, columnHigh_].
  mutable std::vector<int> columnEdges_;
  mutable int column_ = -1;
  mutable int columnLow_ = 0;
  mutable int columnHigh_ = 0;
  LineDrawing drawing_ = LineDrawing::columns;
  Colour pendingPen_{};
  Colour pen_{};  // black, as a fresh drawing context has
  QPoint position_;
  int clearCount_ = 0;
  std::function<void()> doubleClick_;
};

}  // namespace tavelo::ui
