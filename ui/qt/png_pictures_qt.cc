// PNG pictures in the build with the window: painted by Qt into an image.

#include <QGuiApplication>

#include "ui/png_pictures.h"
#include "ui/qt/plot_png.h"

namespace tavelo {

bool pngPicturesAvailable() { return true; }

OutputFile::Status writePngPicture(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                   std::span<const PlotPeak> peaks) {
  // Text needs Qt's fonts, and so an application; a batch run has none, and no display.
  // It lives until the process ends (destroyed among the static objects, Qt crashes), and
  // what Qt says while it paints is no message of the run's.
  const QtMessageHandler earlier = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  if (QGuiApplication::instance() == nullptr) {
    static int argc = 3;
    static char name[] = "tavelo";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    new QGuiApplication(argc, argv);
  }
  const OutputFile::Status status = ui::writePlotPng(path, spectrum, settings, peaks);
  qInstallMessageHandler(earlier);
  return status;
}

}  // namespace tavelo
