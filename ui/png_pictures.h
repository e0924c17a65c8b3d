#pragma once

// PNG pictures of a spectrum plot for the batch runs' --plot=FILE.png: only a build with
// the window can paint them (the SVG writer, output/plot_svg.h, is in every build).

#include <span>
#include <string>

#include "output/output_file.h"
#include "output/plot_model.h"

namespace tavelo {

// Whether this build paints PNG pictures.
bool pngPicturesAvailable();

// Writes the plot as PNG, safely; needs no display (the painting starts an application
// on Qt's offscreen platform when none runs). Results as writePlotSvg's; openFailed in a
// build without the window.
OutputFile::Status writePngPicture(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                   std::span<const PlotPeak> peaks);

}  // namespace tavelo
