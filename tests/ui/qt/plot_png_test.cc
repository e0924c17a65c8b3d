// The plot painted by Qt: a valid PNG of the asked size, and the same picture as the SVG
// of the same plot once that is rasterised (rsvg-convert): the curve covers the same
// pixel columns, each from nearly the same top to the same bottom.

#include "ui/qt/plot_png.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "output/plot_drawing.h"
#include "output/plot_svg.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"

namespace tavelo::ui {
namespace {

using test::readFile;
using test::TempDir;

struct Owned {
  std::vector<double> frequencies;
  std::vector<double> values;
};

// Two tones over a noise floor, 4097 bins to 2 kHz: more bins than pixel columns.
Owned twoTones() {
  Owned o;
  unsigned state = 12345;
  for (int i = 0; i <= 4096; ++i) {
    state = state * 1103515245u + 12345u;
    const double noise = 0.02 + 0.03 * ((state >> 16) & 0x7fff) / 32768.0;
    const double f = i * (2000.0 / 4096);
    const double tones = 2.0 / (1.0 + std::pow((f - 120.0) / 3.0, 2)) + 0.8 / (1.0 + std::pow((f - 1250.0) / 8.0, 2));
    o.frequencies.push_back(f);
    o.values.push_back(noise + tones);
  }
  return o;
}

PlotSpectrum spectrumOf(const Owned& o, std::string title = "Two tones", std::string unit = "V") {
  PlotSpectrum s;
  s.frequencies = o.frequencies;
  s.values = o.values;
  s.title = std::move(title);
  s.valueUnit = std::move(unit);
  return s;
}

// The curve's colour, or a blend of it with the background or the grid.
bool curvePixel(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 8 && qBlue(pixel) > qGreen(pixel) + 5; }

struct ColumnExtent {
  int top = -1;
  int bottom = -1;
};

std::vector<ColumnExtent> curveExtents(const QImage& image, const PlotRect& area) {
  std::vector<ColumnExtent> columns;
  for (int x = static_cast<int>(area.left) + 1; x < static_cast<int>(area.right()); ++x) {
    ColumnExtent e;
    for (int y = static_cast<int>(area.top) + 1; y < static_cast<int>(area.bottom()); ++y) {
      if (!curvePixel(image.pixel(x, y))) continue;
      if (e.top < 0) e.top = y;
      e.bottom = y;
    }
    columns.push_back(e);
  }
  return columns;
}

TEST(PlotPng, IsAValidPngOfTheAskedSize) {
  const TempDir dir;
  const Owned o = twoTones();
  PlotSettings settings;
  settings.width = 640;
  settings.height = 360;
  const std::string path = dir.file("plot.png");
  ASSERT_EQ(writePlotPng(path, spectrumOf(o), settings, {}), OutputFile::Status::ok);
  const std::string bytes = readFile(path).bytes;
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
  EXPECT_EQ(image.size(), QSize(640, 360));
  EXPECT_EQ(writePlotPng(dir.file("missing/plot.png"), spectrumOf(o), settings, {}), OutputFile::Status::openFailed);
}

TEST(PlotPng, MatchesTheRasterisedSvg) {
  const TempDir dir;
  const Owned o = twoTones();
  for (const bool decibels : {false, true}) {
    for (const bool logarithmic : {false, true}) {
      SCOPED_TRACE(testing::Message() << "dB " << decibels << " log " << logarithmic);
      PlotSettings settings;
      settings.width = 800;
      settings.height = 450;
      settings.decibels = decibels;
      settings.logFrequency = logarithmic;
      const Plot plot = buildPlot(spectrumOf(o), settings);
      const QImage painted = plotImage(plot).convertToFormat(QImage::Format_RGB32);
      const std::string svg = dir.file("plot.svg");
      const std::string png = dir.file("rasterised.png");
      ASSERT_EQ(writePlotSvg(svg, spectrumOf(o), settings, {}), OutputFile::Status::ok);
      const std::string command = "rsvg-convert -o '" + png + "' '" + svg + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
      QImage rasterised;
      ASSERT_TRUE(rasterised.load(QString::fromStdString(png)));
      rasterised = rasterised.convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(rasterised.size(), painted.size());

      const std::vector<ColumnExtent> a = curveExtents(painted, plot.area);
      const std::vector<ColumnExtent> b = curveExtents(rasterised, plot.area);
      int curveColumns = 0;
      int differing = 0;
      for (std::size_t x = 0; x < a.size(); ++x) {
        if (a[x].top >= 0) ++curveColumns;
        const bool same =
            (a[x].top < 0) == (b[x].top < 0) &&
            (a[x].top < 0 || (std::abs(a[x].top - b[x].top) <= 2 && std::abs(a[x].bottom - b[x].bottom) <= 2));
        if (!same) ++differing;
      }
      // The curve crosses nearly every column, and antialiasing may differ in a few.
      EXPECT_GT(curveColumns, static_cast<int>(a.size() * 9 / 10));
      EXPECT_LE(differing, static_cast<int>(a.size() / 100)) << "of " << a.size();
    }
  }
}

}  // namespace
}  // namespace tavelo::ui
