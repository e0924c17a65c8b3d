#pragma once

// PNG pictures of a spectrum plot for the batch runs' --plot=FILE.png: only a build with
// the window can paint them, through the window's module on Linux (the SVG writer,
// output/plot_svg.h, is in every build and needs no module).

#include <span>
#include <string>

#include "output/heat_map.h"
#include "output/output_file.h"
#include "output/plot_figure.h"
#include "output/plot_model.h"

namespace tavelo {

// Whether this build paints PNG pictures.
bool pngPicturesAvailable();

// Why this run cannot paint PNG pictures (the window's module cannot be opened), or empty
// when it can; opens the module in a build that has one. Call it on the main thread
// before a run that paints, so that a missing module stops the run before it starts.
std::string pngPicturesProblem();

// Makes the painting ready: the toolkit's application object (on its offscreen
// platform, so no display is needed) and its fonts. Call it once on the main thread
// before any picture is painted, and before any other thread starts painting; nothing in
// a build without the window. Pictures may then be painted on any thread, several at once.
void preparePngPictures();

// Writes the plot as PNG, safely; needs no display. Prepares the painting itself when
// preparePngPictures was not called, which is only right on the main thread. Results as
// writePlotSvg's; openFailed in a build without the window.
OutputFile::Status writePngPicture(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                   std::span<const PlotPeak> peaks);

// A figure and a heat map as PNG, the same way.
OutputFile::Status writeFigurePng(const std::string& path, const PlotFigure& figure);
OutputFile::Status writeHeatMapPng(const std::string& path, const HeatMap& map);

}  // namespace tavelo
