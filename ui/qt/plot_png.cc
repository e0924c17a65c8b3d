#include "ui/qt/plot_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPainter>

#include "output/plot_drawing.h"
#include "ui/qt/qt_plot_canvas.h"

namespace tavelo::ui {

QImage plotImage(const Plot& plot) {
  if (QGuiApplication::instance() == nullptr) return {};
  QImage image(plot.width, plot.height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtPlotCanvas canvas(painter);
  drawPlot(plot, canvas);
  painter.end();
  return image;
}

OutputFile::Status writePlotPng(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                std::span<const PlotPeak> peaks) {
  const QImage image = plotImage(buildPlot(spectrum, settings, peaks));
  if (image.isNull()) return OutputFile::Status::writeFailed;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return OutputFile::Status::writeFailed;
  OutputFile file;
  if (const OutputFile::Status status = file.open(path); status != OutputFile::Status::ok) return status;
  if (const OutputFile::Status status =
          file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      status != OutputFile::Status::ok)
    return status;
  return file.commit();
}

}  // namespace tavelo::ui
