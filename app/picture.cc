#include "app/picture.h"

#include <vector>

#include "base/default_unit.h"
#include "output/analysis_writer.h"
#include "output/plot_svg.h"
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
  return outputResult(status, options.plotPath);
}

}  // namespace

std::string pictureRefusal(const Options& options) {
  if (options.plotPath.empty()) return {};
  if (options.plotFormat == PlotFormat::png && !pngPicturesAvailable()) {
    return "--plot=" + options.plotPath + ": PNG pictures need the build with the window; an SVG picture (" +
           "--plot=FILE.svg) works in every build";
  }
  if (options.accurate) return "--plot cannot be combined with --accurate";
  return {};
}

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

std::function<StepResult(const SpectralResult&, const AnalysisSource&)> analysisPicture(const Options& options) {
  if (options.plotPath.empty()) return {};
  return [options](const SpectralResult& result, const AnalysisSource& source) {
    PlotSpectrum spectrum;
    spectrum.frequencies = result.frequencies;
    spectrum.values = result.values;
    spectrum.title = source.title;
    const std::string unit = unitOrDefault(source.unit);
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
    return writePicture(options, spectrum, peaks);
  };
}

}  // namespace tavelo
