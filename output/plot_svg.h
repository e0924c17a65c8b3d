#pragma once

// The spectrum plot as an SVG file, for `--plot=FILE.svg`: core code, so every build
// (the batch-only one and the Windows program too) writes it.

#include <span>
#include <string>

#include "output/heat_map.h"
#include "output/output_file.h"
#include "output/plot_figure.h"
#include "output/plot_model.h"

namespace tavelo {

// The SVG document of the plot.
std::string plotSvg(const Plot& plot);

// Builds the plot of `spectrum` with `settings` (its size is the picture's) and writes it
// to `path` safely: an earlier file stays intact unless the new one is complete.
// openFailed and writeFailed are reported as "Could not open %s." and "Could not write
// %s." with the path.
OutputFile::Status writePlotSvg(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                std::span<const PlotPeak> peaks);

// The SVG documents of a figure and of a heat map (its cells one embedded PNG image).
std::string figureSvg(const PlotFigure& figure);
std::string heatMapSvg(const HeatMap& map);

// Write them to `path` safely, with the results of writePlotSvg.
OutputFile::Status writeFigureSvg(const std::string& path, const PlotFigure& figure);
OutputFile::Status writeHeatMapSvg(const std::string& path, const HeatMap& map);

}  // namespace tavelo
