#pragma once

// The spectrum plot as a PNG file, for `--plot=FILE.png` and the view's "Save image...".
//
// It paints into a QImage, which needs no window and no display, but text needs Qt's font
// database and so a QGuiApplication (or QApplication) alive in the process. Without a
// display, create it on the offscreen platform: set QT_QPA_PLATFORM=offscreen before the
// application object is made (or pass "-platform offscreen"). plotImage and writePlotPng
// refuse to paint (an empty image, writeFailed) when there is no application.

#include <span>
#include <string>

#include <QImage>

#include "output/heat_map.h"
#include "output/output_file.h"
#include "output/plot_figure.h"
#include "output/plot_model.h"

namespace tavelo::ui {

// The plot drawn into an image of its size, RGB, on white.
QImage plotImage(const Plot& plot);

// Builds the plot of `spectrum` with `settings` and writes it to `path` as PNG, safely (an
// earlier file stays intact unless the new one is complete). Results as writePlotSvg's.
OutputFile::Status writePlotPng(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                std::span<const PlotPeak> peaks);

// A figure and a heat map drawn into an image of their size, as plotImage.
QImage figureImage(const PlotFigure& figure);
QImage heatMapImage(const HeatMap& map);

// The image as PNG at `path`, safely; writeFailed for a null image. Results as writePlotSvg's.
OutputFile::Status savePng(const std::string& path, const QImage& image);

}  // namespace tavelo::ui
