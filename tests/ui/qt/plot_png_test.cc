// The plot painted by Qt: a valid PNG of the asked size, and the same picture as the SVG
// of the same plot once that is rasterised (rsvg-convert): the curve covers the same
// pixel columns, each from nearly the same top to the same bottom.

#include "ui/qt/plot_png.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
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
  // The second size doubles the fonts and lines.
  for (const auto& [width, height] : {std::pair{800, 450}, std::pair{2400, 1400}}) {
    for (const bool decibels : {false, true}) {
      for (const bool logarithmic : {false, true}) {
        // The large picture once, in decibels on a linear axis.
        if (width > 800 && !(decibels && !logarithmic)) continue;
        SCOPED_TRACE(testing::Message() << width << "x" << height << " dB " << decibels << " log " << logarithmic);
        PlotSettings settings;
        settings.width = width;
        settings.height = height;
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

        // Two pixels, and a pixel more for each pixel the lines grow.
        const int slack = 1 + static_cast<int>(std::ceil(plot.scale));
        const std::vector<ColumnExtent> a = curveExtents(painted, plot.area);
        const std::vector<ColumnExtent> b = curveExtents(rasterised, plot.area);
        int curveColumns = 0;
        int differing = 0;
        for (std::size_t x = 0; x < a.size(); ++x) {
          if (a[x].top >= 0) ++curveColumns;
          const bool same = (a[x].top < 0) == (b[x].top < 0) &&
                            (a[x].top < 0 ||
                             (std::abs(a[x].top - b[x].top) <= slack && std::abs(a[x].bottom - b[x].bottom) <= slack));
          if (!same) ++differing;
        }
        // The curve crosses nearly every column, and antialiasing may differ in a few.
        EXPECT_GT(curveColumns, static_cast<int>(a.size() * 9 / 10));
        EXPECT_LE(differing, static_cast<int>(a.size() / 100)) << "of " << a.size();
      }
    }
  }
}

TEST(PlotPng, TheTextsFitTheWidthsTheLayoutCountsOn) {
  QFont font(QString::fromUtf8(kPlotFontFamily.data(), static_cast<qsizetype>(kPlotFontFamily.size())));
  const std::vector<std::string> texts = {"1000.5 Hz",        "-123.45 dB V^2/Hz",
                                          "830.3 mHz",        "12.345 kHz",
                                          "Magnitude [um/m]", "0.000123",
                                          "WWW mmm",          "6001 Hz, 1.234e-10 V^2",
                                          "9.999 \xC2\xB5Hz", "-88.8 dB re (2e-05 Pa)^2/Hz"};
  for (const int pixels : {12, 24, 40}) {
    font.setPixelSize(pixels);
    const QFontMetricsF metrics(font);
    for (const std::string& text : texts) {
      const double painted = metrics.horizontalAdvance(QString::fromStdString(text));
      EXPECT_LE(painted, plotTextWidth(text, pixels)) << text << " at " << pixels;
      EXPECT_GE(painted, 0.8 * plotTextWidth(text, pixels)) << text << " at " << pixels;
    }
  }
}

TEST(PlotPng, ThePeakLabelsArePaintedInsideTheirBoxes) {
  // Every pixel in the peaks' red is a marker's or inside a label's box (a pixel of
  // antialiasing around it allowed): no label reaches beyond where the layout put it.
  const Owned o = twoTones();
  const std::vector<PlotPeak> peaks = {{120.0, 2.05}, {1250.0, 0.85}, {600.0, 0.05}, {1900.0, 0.05}};
  for (const auto& [width, height] : {std::pair{400, 300}, std::pair{1200, 700}, std::pair{2400, 1400}}) {
    for (const bool decibels : {false, true}) {
      PlotSettings settings;
      settings.width = width;
      settings.height = height;
      settings.decibels = decibels;
      const Plot plot = buildPlot(spectrumOf(o), settings, peaks);
      ASSERT_FALSE(plot.peaks.empty());
      ASSERT_TRUE(plot.peaks.front().labelBox) << width;
      const QImage image = plotImage(plot).convertToFormat(QImage::Format_RGB32);
      const double m = kPlotMarkerSize * plot.scale + 1.5;
      int red = 0;
      int stray = 0;
      for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const QRgb c = line[x];
          if (!(qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120)) continue;
          ++red;
          bool placed = false;
          for (const PlotMarker& peak : plot.peaks) {
            const PlotRect& b = *peak.labelBox;
            if (x + 1.0 >= b.left && x <= b.right() + 1.0 && y + 1.0 >= b.top && y <= b.bottom() + 1.0) placed = true;
            if (std::abs(x - peak.at.x) <= m && y <= peak.at.y + 1.0 && y >= peak.at.y - 2.0 * m - 4.0) placed = true;
          }
          if (!placed) ++stray;
        }
      }
      EXPECT_GT(red, 100) << width;
      EXPECT_EQ(stray, 0) << width << "x" << height << " dB " << decibels;
    }
  }
}

}  // namespace
}  // namespace tavelo::ui
