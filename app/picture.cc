/*
 * Turns a finished spectrum into a picture file, by two routes that meet in writePicture. Each
 * public function returns an empty function when the options hold no plot path, and otherwise a
 * closure to be called once the result exists. The closure owns a copy of the few settings it
 * needs, so it does not depend on the options staying alive. When called, it gathers the curve,
 * its labels and the wanted peaks, writes the file and hands back the outcome as a step result.
 */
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

// What a picture step needs of the options: the steps are made once per input, and the
// options hold every input's path.
struct PictureSpec {
  PlotFormat format = PlotFormat::none;
  std::string path;
  PlotSettings settings;
  std::size_t peaks = 0;
};

PlotSettings settingsOf(const Options& options) {
  PlotSettings settings;
  settings.decibels = options.db;
  settings.logFrequency = options.logFrequency;
  settings.width = options.plotWidth;
  settings.height = options.plotHeight;
  settings.dbRange = options.dbRange;
  // The scale chosen for the picture's size is multiplied by the user's factor, so a factor of 2
  // doubles it at any size.
  settings.scale = plotScale(options.plotWidth, options.plotHeight) * options.plotScale;
  settings.showPeaks = options.peaks > 0;
  return settings;
}

PictureSpec specOf(const Options& options, const std::string& path) {
  return {options.plotFormat, path, settingsOf(options), static_cast<std::size_t>(options.peaks)};
}

// Writes the picture, as a step's result: its path cannot be opened, or not written.
StepResult writePicture(const PictureSpec& spec, const PlotSpectrum& spectrum, const std::vector<PlotPeak>& peaks) {
  // Every format but png goes to the SVG writer, none included; whether a picture is wanted at all
  // is decided earlier, by the plot path.
  const OutputFile::Status status = spec.format == PlotFormat::png
                                        ? writePngPicture(spec.path, spectrum, spec.settings, peaks)
                                        : writePlotSvg(spec.path, spectrum, spec.settings, peaks);
  return outputResult(status, spec.path);
}

}  // namespace

SpectrumStep legacyPictureStep(const Options& options) { return legacyPictureStep(options, options.plotPath); }

SpectrumStep legacyPictureStep(const Options& options, const std::string& path) {
  // The test is on the options' own path, because `path` only says where the picture goes and
  // cannot ask for one by itself.
  if (options.plotPath.empty()) return {};
  return [spec = specOf(options, path)](const Session& session) {
    const ui::SpectrumViewData data = ui::spectrumViewData(session);
    const std::vector<PlotPeak> peaks =
        spec.peaks > 0 ? ui::magnitudePeaks(data, session.sampleSet().dataPoints, spec.peaks) : std::vector<PlotPeak>{};
    return writePicture(spec, data.plotSpectrum(), peaks);
  };
}

AnalysisPicture analysisPicture(const Options& options) { return analysisPicture(options, options.plotPath); }

AnalysisPicture analysisPicture(const Options& options, const std::string& path) {
  if (options.plotPath.empty()) return {};
  return [spec = specOf(options, path)](const SpectralResult& result, const AnalysisSource& source) {
    PlotSpectrum spectrum;
    spectrum.frequencies = result.frequencies;
    spectrum.values = result.values;
    spectrum.title = source.title;
    const std::string unit = unitOrDefault(source.unit);
    const bool density = result.scaling == Scaling::kDensity;
    spectrum.valueName = density ? "PSD" : "Power";
    spectrum.valueUnit = density ? squaredUnit(unit) + "/Hz" : squaredUnit(unit);
    // Has to agree with the `true` given to decibelUnit below, so that curve and label both treat
    // the values as powers.
    spectrum.power = true;
    // Without a positive reference both decibel fields keep the defaults of PlotSpectrum.
    if (source.decibelReference > 0.0) {
      spectrum.decibelReference = source.decibelReference;
      spectrum.decibelUnit = decibelUnit(source.decibelReference, unit, true) + (density ? "/Hz" : "");
    }
    std::vector<PlotPeak> peaks;
    if (spec.peaks > 0) {
      for (const Peak& peak : findPeaks(result, spec.peaks)) peaks.push_back({peak.frequency, peak.value});
    }
    return writePicture(spec, spectrum, peaks);
  };
}

}  // namespace tavelo
