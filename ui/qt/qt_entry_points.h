#pragma once

// What the window's module runs and paints with Qt, under names of their own: the
// program's ui/window_entry.h and ui/png_pictures.h functions open the module and call
// these through its WindowModule (ui/window_module.h).

#include <span>
#include <string>

#include "output/heat_map.h"
#include "output/output_file.h"
#include "output/plot_figure.h"
#include "output/plot_model.h"
#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo::ui {

// Runs the main window until it is closed, prefilled from the session's fields; returns
// the exit status: 0 when the window was closed, 1 when it could not be opened (no
// display, said through `messages`). `argc` and `argv` are the toolkit's.
int runQtWindow(Session& session, MessageSink& messages, int argc, char** argv);

// Makes the painting ready: the toolkit's application object on its offscreen platform,
// and its fonts. Call it on the main thread before any other thread paints.
void prepareQtPngPictures();

// The plot, a figure and a heat map as PNG, safely; results as writePlotSvg's. Each
// prepares the painting itself when prepareQtPngPictures was not called, which is only
// right on the main thread.
OutputFile::Status writeQtPlotPng(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                  std::span<const PlotPeak> peaks);
OutputFile::Status writeQtFigurePng(const std::string& path, const PlotFigure& figure);
OutputFile::Status writeQtHeatMapPng(const std::string& path, const HeatMap& map);

}  // namespace tavelo::ui
