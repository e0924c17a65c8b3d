// PNG pictures in the build without the window: none.

#include "ui/png_pictures.h"

namespace tavelo {

bool pngPicturesAvailable() { return false; }

// Never empty, which by the header's contract tells the caller that this run cannot paint
// pictures.
std::string pngPicturesProblem() { return "this build paints no PNG pictures"; }

void preparePngPictures() {}

OutputFile::Status writePngPicture(const std::string&, const PlotSpectrum&, const PlotSettings&,
                                   std::span<const PlotPeak>) {
  // Nothing is created at the path; the status is the one the module build returns when it has no
  // module.
  return OutputFile::Status::openFailed;
}

OutputFile::Status writeFigurePng(const std::string&, const PlotFigure&) { return OutputFile::Status::openFailed; }

OutputFile::Status writeHeatMapPng(const std::string&, const HeatMap&) { return OutputFile::Status::openFailed; }

}  // namespace tavelo
