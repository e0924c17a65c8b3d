#pragma once

// The window's module: the Qt window and the PNG pictures in a shared object that only a
// window run, or a run that paints PNG, opens. A batch run then maps no toolkit library.
// The module holds the Qt backend alone; everything else it uses (the dialog logic, the
// session, the plots, the worker pool) it takes from the program, which exports its
// symbols for it, so there is one copy of each in the process.

#include <span>
#include <string>
#include <string_view>

#include "output/heat_map.h"
#include "output/output_file.h"
#include "output/plot_figure.h"
#include "output/plot_model.h"
#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// What the module gives the program: the functions of ui/window_entry.h and
// ui/png_pictures.h, painted and run by Qt.
struct WindowModule {
  int interface;  // kWindowModuleInterface of the build that made the module
  int (*runWindow)(Session& session, MessageSink& messages, int argc, char** argv);
  void (*preparePngPictures)();
  OutputFile::Status (*writePngPicture)(const std::string& path, const PlotSpectrum& spectrum,
                                        const PlotSettings& settings, std::span<const PlotPeak> peaks);
  OutputFile::Status (*writeFigurePng)(const std::string& path, const PlotFigure& figure);
  OutputFile::Status (*writeHeatMapPng)(const std::string& path, const HeatMap& map);
};

// Changes whenever WindowModule or what its functions take changes, so that a program
// never calls a module of another shape.
inline constexpr int kWindowModuleInterface = 1;

// The function the module exports, `extern "C"`, that returns its WindowModule.
inline constexpr const char* kWindowModuleEntry = "tavelo_window_module";

// Where the module lies, from the folder of the program: the same in the build tree
// (app/tavelo and lib/tavelo/modules/) and in an installation (bin/tavelo and
// lib/tavelo/modules/).
inline constexpr std::string_view kWindowModuleFromProgram = "../lib/tavelo/modules/tavelo-window.so";

}  // namespace tavelo
