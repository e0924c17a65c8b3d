// PNG pictures in the Linux program with the window: painted by its module, opened at
// the first picture (or earlier, by pngPicturesProblem on the main thread).

#include "ui/png_pictures.h"
#include "ui/window_module_loader.h"

namespace tavelo {

bool pngPicturesAvailable() { return true; }

std::string pngPicturesProblem() { return windowModule().problem; }

void preparePngPictures() {
  if (const WindowModule* module = windowModule().module) module->preparePngPictures();
}

OutputFile::Status writePngPicture(const std::string& path, const PlotSpectrum& spectrum, const PlotSettings& settings,
                                   std::span<const PlotPeak> peaks) {
  const WindowModule* module = windowModule().module;
  return module != nullptr ? module->writePngPicture(path, spectrum, settings, peaks) : OutputFile::Status::openFailed;
}

OutputFile::Status writeFigurePng(const std::string& path, const PlotFigure& figure) {
  const WindowModule* module = windowModule().module;
  return module != nullptr ? module->writeFigurePng(path, figure) : OutputFile::Status::openFailed;
}

OutputFile::Status writeHeatMapPng(const std::string& path, const HeatMap& map) {
  const WindowModule* module = windowModule().module;
  return module != nullptr ? module->writeHeatMapPng(path, map) : OutputFile::Status::openFailed;
}

}  // namespace tavelo
