#include "app/picture.h"

#include <vector>

#include "output/analysis_writer.h"
#include "output/plot_svg.h"
#include "run/messages.h"
#include "spectrum/peaks.h"
#include "ui/png_pictures.h"
#include "ui/spectrum_view_data.h"

namespace tavelo {
namespace {

PlotSettings settingsOf(const Options& options) {
  PlotSettings settings;
  settings.decibels = options.db;
  settings.logFrequency = options.logFrequency;
  settings.width = options.plotWidth;
  settings.height = options.plotHeight;
  settings.showPeaks = options.peaks > 0;
  return settings;
}

// Writes the picture, as a step's result: its path cannot be opened, or not written.
StepResult writePicture(const Options& options, const PlotSpectrum& spectrum, const std::vector<PlotPeak>& peaks) {
  const PlotSettings settings = settingsOf(options);
  const OutputFile::Status status = options.plotFormat == PlotFormat::png
                                        ? writePngPicture(options.plotPath, spectrum, settings, peaks)
                                        : writePlotSvg(options.plotPath, spectrum, settings, peaks);
  switch (status) {
    case OutputFile::Status::ok: return {};
    case OutputFile::Status::openFailed: return StepResult(Failure::outputNotOpened, options.plotPath);
    case OutputFile::Status::writeFailed: break;
  }
  return StepResult(Failure::outputNotWritten, options.plotPath);
}

}  // namespace

SpectrumStep legacyPictureStep(const Options& options) {
  if (options.plotPath.empty()) return {};
  return [options](const Session& session) {
    const ui::SpectrumViewData data = ui::spectrumViewData(session);
    const std::size_t count = static_cast<std::size_t>(options.peaks);
    const std::vector<PlotPeak> peaks =
        count > 0 ? ui::magnitudePeaks(data, session.sampleSet().dataPoints, count) : std::vector<PlotPeak>{};
    return writePicture(options, data.plotSpectrum(), peaks);
  };
}

std::function<std::string(const SpectralResult&, const AnalysisSource&)> analysisPicture(const Options& options) {
  if (options.plotPath.empty()) return {};
  return [options](const SpectralResult& result, const AnalysisSource& source) {
    PlotSpectrum spectrum;
    spectrum.frequencies = result.frequencies;
    spectrum.values = result.values;
    spectrum.title = source.title;
    const std::string unit = source.unit.empty() ? "unit" : source.unit;
    const bool density = result.scaling == Scaling::kDensity;
    spectrum.valueName = density ? "PSD" : "Power";
    spectrum.valueUnit = density ? squaredUnit(unit) + "/Hz" : squaredUnit(unit);
    spectrum.power = true;
    std::vector<PlotPeak> peaks;
    if (options.peaks > 0) {
      for (const Peak& peak : findPeaks(result, static_cast<std::size_t>(options.peaks))) {
        peaks.push_back({peak.frequency, peak.value});
      }
    }
    const std::vector<std::string> failed = messageTexts(writePicture(options, spectrum, peaks), Face::batch);
    return failed.empty() ? std::string() : failed.front();
  };
}

}  // namespace tavelo
