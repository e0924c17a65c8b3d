// The figures and the heat map painted by Qt: in the heat map's PNG a short tone's pixel
// is the brightest of its column, the cells are the same as in its SVG rasterised by
// rsvg-convert, figures show every trace's colour, and pictures painted on three threads
// at once equal those painted on one.

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "output/colour_map.h"
#include "output/heat_map.h"
#include "output/plot_figure.h"
#include "output/plot_svg.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/qt/qt_entry_points.h"
#include "ui/qt/plot_png.h"

namespace tavelo::ui {
namespace {

using test::TempDir;

constexpr double kFs = 8000.0;
constexpr std::size_t kNfft = 256;

// A tone that rises through the record over a noise floor, and a short loud tone at one
// segment and one bin.
struct Tone {
  std::size_t segment;
  std::size_t bin;
};

double segmentTime(std::size_t s) { return 0.016 + 0.028 * static_cast<double>(s); }

HeatMapAccumulator chirp(const HeatMapSettings& settings, std::size_t segments, Tone tone) {
  HeatMapAccumulator cells(settings, kNfft, kFs);
  std::vector<double> values(kNfft / 2 + 1);
  unsigned state = 99;
  for (std::size_t s = 0; s < segments; ++s) {
    const double line = 100.0 + 3000.0 * static_cast<double>(s) / static_cast<double>(segments);
    for (std::size_t k = 0; k < values.size(); ++k) {
      state = state * 1103515245u + 12345u;
      const double f = static_cast<double>(k) * kFs / kNfft;
      values[k] = 1e-6 * (1.0 + ((state >> 16) & 0xFF) / 256.0) + 1e-2 / (1.0 + std::pow((f - line) / 40.0, 2));
    }
    if (s == tone.segment) values[tone.bin] = 1.0;
    cells.add(segmentTime(s), values);
  }
  return cells;
}

double luminance(QRgb p) { return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p); }

HeatMapSettings pictureSize() {
  HeatMapSettings settings;
  settings.width = 640;
  settings.height = 400;
  return settings;
}

TEST(HeatMapPng, AShortTonesPixelIsTheBrightestOfItsColumn) {
  const TempDir dir;
  // More segments than columns, so they are merged, and fewer: each a wide cell.
  for (const std::size_t segments : {std::size_t{90}, std::size_t{2500}}) {
    SCOPED_TRACE(segments);
    const Tone tone{segments * 2 / 3, 90};  // 2812.5 Hz
    const HeatMap map = buildHeatMap(chirp(pictureSize(), segments, tone), HeatMapLabels{});
    const std::string path = dir.file("map.png");
    ASSERT_EQ(writeQtHeatMapPng(path, map), OutputFile::Status::ok);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
    ASSERT_EQ(image.size(), QSize(640, 400));
    const int x = static_cast<int>(toPixel(map.timeAxis, segmentTime(tone.segment)));
    const int y = static_cast<int>(toPixel(map.frequencyAxis, static_cast<double>(tone.bin) * kFs / kNfft));
    const QRgb at = image.pixel(x, y);
    const PlotColour top = viridis().back();
    EXPECT_EQ(QColor(at), QColor(top.red, top.green, top.blue));
    for (int row = static_cast<int>(map.area.top) + 1; row < static_cast<int>(map.area.bottom()) - 1; ++row)
      EXPECT_LE(luminance(image.pixel(x, row)), luminance(at)) << "row " << row;
    // A column away from the tone has its brightest pixel on the rising line, not there.
    const int other = static_cast<int>(map.area.left) + 5;
    double brightest = 0.0;
    for (int row = static_cast<int>(map.area.top) + 1; row < static_cast<int>(map.area.bottom()) - 1; ++row)
      brightest = std::max(brightest, luminance(image.pixel(other, row)));
    EXPECT_LT(brightest, luminance(at));
  }
}

TEST(HeatMapPng, CellsMatchTheRasterisedSvg) {
  const TempDir dir;
  // As many segments as the area has columns: the cells are its pixels.
  const std::size_t columns = static_cast<std::size_t>(heatMapArea(640, 400).width);
  const HeatMap map = buildHeatMap(chirp(pictureSize(), columns, {100, 50}), HeatMapLabels{});
  ASSERT_EQ(map.columns, static_cast<int>(map.area.width));
  const QImage painted = heatMapImage(map).convertToFormat(QImage::Format_RGB32);
  const std::string svg = dir.file("map.svg");
  const std::string png = dir.file("rasterised.png");
  ASSERT_EQ(writeHeatMapSvg(svg, map), OutputFile::Status::ok);
  const std::string command = "rsvg-convert -o '" + png + "' '" + svg + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage rasterised;
  ASSERT_TRUE(rasterised.load(QString::fromStdString(png)));
  rasterised = rasterised.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(rasterised.size(), painted.size());
  // Inside the frame each pixel the same colour in both.
  int differing = 0;
  for (int y = static_cast<int>(map.area.top) + 2; y < static_cast<int>(map.area.bottom()) - 2; ++y) {
    for (int x = static_cast<int>(map.area.left) + 2; x < static_cast<int>(map.area.right()) - 2; ++x) {
      const QRgb a = painted.pixel(x, y);
      const QRgb b = rasterised.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 6)
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

std::vector<double> bins(std::size_t n) {
  std::vector<double> f;
  for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<double>(i) * 2.0);
  return f;
}

// Whether some pixel is within a small distance of the colour.
bool shows(const QImage& image, PlotColour c) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - c.red) + std::abs(qGreen(p) - c.green) + std::abs(qBlue(p) - c.blue) <= 12) return true;
    }
  return false;
}

TEST(FigurePng, ShowsEveryTracesColour) {
  const TempDir dir;
  const std::vector<double> f = bins(400);
  std::vector<std::vector<double>> values(4, std::vector<double>(f.size()));
  for (std::size_t t = 0; t < 4; ++t)
    for (std::size_t i = 0; i < f.size(); ++i) values[t][i] = 1.0 + static_cast<double>(t) + std::sin(0.05 * i);
  PlotTraces traces;
  traces.frequencies = f;
  for (std::size_t t = 0; t < 4; ++t) traces.traces.push_back({"channel " + std::to_string(t + 1), values[t], {}});
  PlotSettings settings;
  settings.width = 700;
  settings.height = 400;
  const std::string path = dir.file("figure.png");
  ASSERT_EQ(writeQtFigurePng(path, buildTracesFigure(traces, settings)), OutputFile::Status::ok);
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
  EXPECT_EQ(image.size(), QSize(700, 400));
  for (std::size_t t = 0; t < 4; ++t) EXPECT_TRUE(shows(image, traceStyle(t).colour)) << "trace " << t;
  EXPECT_FALSE(shows(image, traceStyle(5).colour));
  EXPECT_EQ(writeQtFigurePng(dir.file("missing/figure.png"), buildTracesFigure(traces, settings)),
            OutputFile::Status::openFailed);
}

TEST(PicturePng, ThreeThreadsPaintWhatOneDoes) {
  const std::vector<double> f = bins(300);
  std::vector<double> magnitude(f.size()), phase(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    magnitude[i] = 1.0 / (1.0 + 0.02 * i);
    phase[i] = -0.5 * static_cast<double>(i) + (i > 200 ? 360.0 : 0.0);
  }
  BodeTraces bode;
  bode.frequencies = f;
  bode.traces = {{"H1", magnitude, phase}, {"H2", magnitude, phase}};
  PlotSettings settings;
  settings.width = 900;
  settings.height = 500;
  const PlotFigure figure = buildBodeFigure(bode, settings);
  const HeatMap map = buildHeatMap(chirp(pictureSize(), 700, {300, 40}), HeatMapLabels{});
  const QImage figureAlone = figureImage(figure);
  const QImage mapAlone = heatMapImage(map);
  ASSERT_FALSE(figureAlone.isNull());
  ASSERT_FALSE(mapAlone.isNull());
  std::vector<QImage> figures(3), maps(3);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < 3; ++k)
    threads.emplace_back([&, k] {
      maps[k] = heatMapImage(map);
      figures[k] = figureImage(figure);
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(figures[k] == figureAlone) << k;
    EXPECT_TRUE(maps[k] == mapAlone) << k;
  }
}

}  // namespace
}  // namespace tavelo::ui
