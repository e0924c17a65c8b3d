#include "output/plot_svg.h"

#include "output/plot_drawing.h"
#include "output/svg_canvas.h"

namespace tavelo {

std::string plotSvg(const Plot& plot) {
  SvgCanvas canvas(plot.width, plot.height);
  drawPlot(plot, canvas);
  return canvas.document();
}

OutputFile::Status writePlotSvg(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                std::span<const PlotPeak> peaks) {
  const std::string document = plotSvg(buildPlot(spectrum, settings, peaks));
  OutputFile file;
  if (const OutputFile::Status status = file.open(path); status != OutputFile::Status::ok) return status;
  if (const OutputFile::Status status = file.write(document); status != OutputFile::Status::ok) return status;
  return file.commit();
}

}  // namespace tavelo
