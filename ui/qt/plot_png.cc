/*
 * Paints a plot, figure or heat map into an RGB image and stores images as PNG. The three image
 * functions share one painting template and differ only in the drawing call they hand it. Failure
 * travels as a null image, which savePng turns into writeFailed before it opens the path.
 */
#include "ui/qt/plot_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPainter>

#include "output/heat_map_drawing.h"
#include "output/plot_drawing.h"
#include "output/plot_figure_drawing.h"
#include "ui/qt/qt_plot_canvas.h"

namespace tavelo::ui {

namespace {

// An image of the size on white, painted by `draw` with a canvas on it.
template <typename Draw>
QImage paintedImage(int width, int height, Draw draw) {
  if (QGuiApplication::instance() == nullptr) return {};
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  // A new QImage has uninitialised pixels, which would show wherever nothing is drawn.
  image.fill(Qt::white);
  QPainter painter(&image);
  QtPlotCanvas canvas(painter);
  draw(canvas);
  // Painting ends before the return, which may move the image out from under the painter.
  painter.end();
  return image;
}

}  // namespace

QImage plotImage(const Plot& plot) {
  return paintedImage(plot.width, plot.height, [&](PlotCanvas& canvas) { drawPlot(plot, canvas); });
}

QImage figureImage(const PlotFigure& figure) {
  return paintedImage(figure.width, figure.height, [&](PlotCanvas& canvas) { drawFigure(figure, canvas); });
}

QImage heatMapImage(const HeatMap& map) {
  return paintedImage(map.width, map.height, [&](PlotCanvas& canvas) { drawHeatMap(map, canvas); });
}

OutputFile::Status writePlotPng(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                std::span<const PlotPeak> peaks) {
  return savePng(path, plotImage(buildPlot(spectrum, settings, peaks)));
}

OutputFile::Status savePng(const std::string& path, const QImage& image) {
  if (image.isNull()) return OutputFile::Status::writeFailed;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding goes to memory first, so a failure here never opens the output file.
  if (!image.save(&buffer, "PNG")) return OutputFile::Status::writeFailed;
  OutputFile file;
  if (const OutputFile::Status status = file.open(path); status != OutputFile::Status::ok) return status;
  if (const OutputFile::Status status =
          file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      status != OutputFile::Status::ok)
    return status;
  // Reached only once all bytes are written; the earlier returns leave the file uncommitted.
  return file.commit();
}

}  // namespace tavelo::ui
