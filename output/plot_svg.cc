/*
 * Turns a plot, a figure or a heat map into SVG text by drawing it on a canvas of its own size;
 * the write functions pass that text to one shared routine. The whole document exists in memory
 * before the file is opened.
 */
#include "output/plot_svg.h"

#include "output/heat_map_drawing.h"
#include "output/plot_drawing.h"
#include "output/plot_figure_drawing.h"
#include "output/svg_canvas.h"

namespace tavelo {

std::string plotSvg(const Plot& plot) {
  SvgCanvas canvas(plot.width, plot.height);
  drawPlot(plot, canvas);
  // Read after drawing and returned by value, since the canvas ends with this function.
  return canvas.document();
}

namespace {

OutputFile::Status writeDocument(const std::string& path, const std::string& document) {
  OutputFile file;
  // The first status other than ok goes back unchanged, so commit() runs only after both open and
  // write succeeded.
  if (const OutputFile::Status status = file.open(path); status != OutputFile::Status::ok) return status;
  if (const OutputFile::Status status = file.write(document); status != OutputFile::Status::ok) return status;
  return file.commit();
}

}  // namespace

OutputFile::Status writePlotSvg(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                std::span<const PlotPeak> peaks) {
  return writeDocument(path, plotSvg(buildPlot(spectrum, settings, peaks)));
}

std::string figureSvg(const PlotFigure& figure) {
  SvgCanvas canvas(figure.width, figure.height);
  drawFigure(figure, canvas);
  return canvas.document();
}

std::string heatMapSvg(const HeatMap& map) {
  SvgCanvas canvas(map.width, map.height);
  drawHeatMap(map, canvas);
  return canvas.document();
}

OutputFile::Status writeFigureSvg(const std::string& path, const PlotFigure& figure) {
  return writeDocument(path, figureSvg(figure));
}

OutputFile::Status writeHeatMapSvg(const std::string& path, const HeatMap& map) {
  return writeDocument(path, heatMapSvg(map));
}

}  // namespace tavelo
