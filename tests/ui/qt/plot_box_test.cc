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

// Vertical segments, the preview's bulk: which rows of the column each one sets, upward,
// downward, of no length, and clipped at the image's edges.
TEST(PlotBox, VerticalSegmentsCoverTheirRowsWhicheverWayTheyRun) {
  struct Case {
    int from, to;
    int low, high;  // the rows [low, high) of column 2 set, or none when low == high
  };
  const Case cases[] = {{3, 7, 3, 7},   {7, 3, 3, 7},      {5, 5, 5, 6},     {0, 0, 0, 1},   {9, 9, 9, 10},
                        {10, 10, 0, 0}, {-1, -1, 0, 0},    {-4, 3, 0, 3},    {3, -4, 0, 3},  {6, 40, 6, 10},
                        {40, 6, 6, 10}, {-9, 40, 0, 10},   {-9, -2, 0, 0},   {12, 30, 0, 0}, {0, 10, 0, 10},
                        {10, 0, 0, 10}, {-70000, 4, 0, 4}, {4, 70000, 4, 10}};
  for (const PlotBox::LineDrawing drawing : {PlotBox::LineDrawing::columns, PlotBox::LineDrawing::eachLine}) {
    for (const Case& c : cases) {
      QWidget parent;
      PlotBox box(QRect(0, 0, 7, 12), &parent);  // 5 x 10
      box.setLineDrawing(drawing);
      box.setPen({255, 0, 0});
      box.moveTo(2, c.from);
      box.lineTo(2, c.to);
      const QImage& image = box.image();
      for (int y = 0; y < 10; ++y)
        EXPECT_EQ(image.pixel(2, y) == kRed, y >= c.low && y < c.high) << c.from << " to " << c.to << ", row " << y;
      EXPECT_EQ(countColour(image, kRed), c.high - c.low) << c.from << " to " << c.to;
    }
  }
}

// Random polylines as a spectrum's preview draws them, and worse: long runs of vertical
// segments in one column both ways and of no length, steps to the next column, lines
// across columns, ends on and beyond the image's edges, far beyond it, pen changes and a
// clear. Gathering columns draws exactly what a painter per line does.
TEST(PlotBox, ColumnsDrawExactlyAsEachLine) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    QWidget parent;
    PlotBox fast(QRect(0, 0, 42, 31), &parent);  // 40 x 29
    PlotBox plain(QRect(0, 0, 42, 31), &parent);
    plain.setLineDrawing(PlotBox::LineDrawing::eachLine);
    QImage expected(fast.image().size(), QImage::Format_RGB32);
    const QRgb background = fast.image().pixel(0, 0);
    expected.fill(background);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 99), across(-3, 42), down(-6, 34), far(-100000, 100000), run(1, 60);
    const Colour colours[] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}};
    Colour pen = colours[0];
    QPoint at(across(random), down(random));
    for (PlotBox* box : {&fast, &plain}) {
      box->moveTo(at.x(), at.y());
    }
    for (int i = 0; i < 6000; ++i) {
      const int k = kind(random);
      if (k == 0) pen = colours[std::uniform_int_distribution<int>(0, 2)(random)];
      if (i == 3000) {
        for (PlotBox* box : {&fast, &plain}) {
          box->clear();
        }
        expected.fill(background);
      }
      QPoint end;
      if (k < 75)  // within the column
        end = QPoint(at.x(), k < 8 ? at.y() : k < 12 ? far(random) : down(random));
      else if (k < 85)  // to the next column
        end = QPoint(at.x() + 1, down(random));
      else if (k < 90)  // back to the one before, leaving a gap in it
        end = QPoint(at.x() - 1, down(random));
      else if (k < 95)
        end = QPoint(across(random), down(random));
      else
        end = QPoint(k < 97 ? far(random) : across(random), far(random));
      for (PlotBox* box : {&fast, &plain}) {
        box->setPen(pen);
        box->lineTo(end.x(), end.y());
      }
      QPainter painter(&expected);
      painter.setPen(QPen(QColor(pen.red, pen.green, pen.blue), 1, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(at, end);
      at = end;
      // Now and then the image is looked at midway, as a repaint does.
      if (k == 1) {
        ASSERT_TRUE(fast.image() == plain.image()) << "seed " << seed << ", line " << i;
      }
    }
    EXPECT_LT(countColour(fast.image(), background), 40 * 29 - 100) << "seed " << seed;  // it drew
    EXPECT_TRUE(plain.image() == expected) << "seed " << seed;
    EXPECT_TRUE(fast.image() == expected) << "seed " << seed;
    EXPECT_TRUE(fast.image() == plain.image()) << "seed " << seed;
  }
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
