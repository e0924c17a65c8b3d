// PNG pictures painted by Qt into an image, in the window's module.

#include <mutex>

#include <QFontMetrics>
#include <QGuiApplication>

#include "ui/qt/plot_png.h"
#include "ui/qt/qt_entry_points.h"

namespace tavelo::ui {

void prepareQtPngPictures() {
  // Qt's objects belong to the thread that made the application, and painting an image
  // on other threads is allowed once it exists: so it is made here, on the main thread,
  // before any task paints. A batch run has no display: the offscreen platform needs
  // none. The application lives until the process ends (destroyed among the static
  // objects, Qt crashes), and what Qt says is no message of the run's.
  static std::once_flag once;
  std::call_once(once, [] {
    if (QGuiApplication::instance() != nullptr) return;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 3;
    static char name[] = "tavelo";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    new QGuiApplication(argc, argv);
    // The font database and the application font are set up on first use: here, on
    // this thread, rather than by whichever painting comes first.
    (void)QFontMetrics(QGuiApplication::font()).height();
  });
}

OutputFile::Status writeQtPlotPng(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                  std::span<const PlotPeak> peaks) {
  prepareQtPngPictures();
  return writePlotPng(path, spectrum, settings, peaks);
}

OutputFile::Status writeQtFigurePng(const std::string& path, const PlotFigure& figure) {
  prepareQtPngPictures();
  return savePng(path, figureImage(figure));
}

OutputFile::Status writeQtHeatMapPng(const std::string& path, const HeatMap& map) {
  prepareQtPngPictures();
  return savePng(path, heatMapImage(map));
}

}  // namespace tavelo::ui
