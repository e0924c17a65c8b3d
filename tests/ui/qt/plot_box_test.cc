// The plot box: its client area, its backing image, clearing, and lines as a polyline
// draws them.

#include "ui/qt/plot_box.h"

#include <random>

#include <QPainter>
#include <QPen>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/ui/qt/qt_test_app.h"

namespace tavelo::ui {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);

int countColour(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
  return count;
}

TEST(PlotBox, ItsSurfaceIsTheBoxLessItsBorder) {
  QWidget parent;
  PlotBox box(QRect(175, 89, 70, 57), &parent);
  EXPECT_EQ(box.geometry(), QRect(175, 89, 70, 57));
  EXPECT_EQ(box.size().width, 68);
  EXPECT_EQ(box.size().height, 55);
  EXPECT_EQ(box.image().size(), QSize(68, 55));
  EXPECT_TRUE(box.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(PlotBox, LinesGoToTheImageWithoutTheirEndPoint) {
  QWidget parent;
  PlotBox box(QRect(0, 0, 22, 12), &parent);
  const QRgb background = box.image().pixel(0, 0);
  EXPECT_EQ(box.setPen({255, 0, 0}), (Colour{0, 0, 0}));
  box.moveTo(0, 5);
  box.lineTo(10, 5);
  box.lineTo(10, 9);
  const QImage& image = box.image();
  for (int x = 0; x < 10; ++x) EXPECT_EQ(image.pixel(x, 5), kRed) << x;
  for (int y = 5; y < 9; ++y) EXPECT_EQ(image.pixel(10, y), kRed) << y;
  EXPECT_EQ(image.pixel(10, 9), background);  // the polyline's last point
  EXPECT_EQ(image.pixel(11, 5), background);
  EXPECT_EQ(countColour(image, kRed), 14);
  EXPECT_EQ(box.setPen({0, 0, 0}), (Colour{255, 0, 0}));
}

// Many lines in several pens, more than the box keeps before it draws: the image is
// exactly that of one painter per line, each with its own pen.
TEST(PlotBox, ManyLinesInSeveralPensDrawAsOnePainterPerLine) {
  QWidget parent;
  PlotBox box(QRect(0, 0, 70, 57), &parent);
  QImage expected(box.image().size(), QImage::Format_RGB32);
  expected.fill(box.image().pixel(0, 0));
  std::mt19937 random(5);
  std::uniform_int_distribution<int> across(-5, 72), down(-5, 60), pens(0, 2);
  const Colour colours[] = {{255, 0, 0}, {0, 128, 0}, {255, 0, 0}};
  QPoint at(3, 4);
  box.moveTo(at.x(), at.y());
  for (int i = 0; i < 10'000; ++i) {
    // Runs of a few hundred lines in one pen, then another.
    const Colour pen = colours[(i / 300) % 3 == 1 ? 1 : pens(random) == 0 ? 0 : 2];
    box.setPen(pen);
    const QPoint end(across(random), down(random));
    box.lineTo(end.x(), end.y());
    QPainter painter(&expected);
    painter.setPen(QPen(QColor(pen.red, pen.green, pen.blue), 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(at, end);
    at = end;
  }
  EXPECT_TRUE(box.image() == expected);
}

TEST(PlotBox, ClearErasesEverythingDrawn) {
  QWidget parent;
  PlotBox box(QRect(0, 0, 30, 30), &parent);
  const QImage empty = box.image();
  EXPECT_EQ(countColour(empty, kRed), 0);
  box.setPen({255, 0, 0});
  box.moveTo(0, 0);
  box.lineTo(27, 27);
  ASSERT_GT(countColour(box.image(), kRed), 0);
  box.clear();
  EXPECT_EQ(box.image(), empty);
  EXPECT_EQ(box.clearCount(), 1);
}

TEST(PlotBox, ShowsItsImageInsideItsBorder) {
  QWidget parent;
  parent.resize(40, 40);
  PlotBox box(QRect(5, 5, 20, 20), &parent);
  box.setPen({255, 0, 0});
  box.moveTo(0, 3);
  box.lineTo(18, 3);
  const QImage shown = box.grab().toImage();
  EXPECT_EQ(shown.pixel(1, 4), kRed);  // image (0, 3) inside the border
  EXPECT_NE(shown.pixel(0, 4), kRed);  // the border
  EXPECT_EQ(shown.pixel(18, 4), kRed);
}

}  // namespace
}  // namespace tavelo::ui
