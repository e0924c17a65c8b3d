/*
 * Turns a loaded column into a heat map picture in two stages. viewSpectrogram() checks the
 * options and the record, then pushes the samples through a stream whose callback adds each
 * segment's spectrum to the cells. viewHeatMap() paints those cells, or a note when there are
 * none. A result that carries an error holds no cells, and the second stage relies on that, since
 * it looks at the cells first. Running out of memory while computing or painting becomes a
 * message.
 */
#include "ui/view_spectrogram.h"

#include <new>
#include <vector>

#include "base/default_unit.h"
#include "output/analysis_writer.h"
#include "run/messages.h"

namespace tavelo::ui {
namespace {

// The samples are pushed in blocks of this many, so only a block is widened at a time.
constexpr std::size_t kBlock = std::size_t{1} << 16;

}  // namespace

ViewAnalysis spectrogramDefaults() {
  const SpectrogramOptions defaults;
  ViewAnalysis settings;
  settings.estimate = ViewEstimate::analysis;
  settings.window = defaults.window;
  settings.detrend = defaults.detrend;
  settings.scaling = defaults.scaling;
  settings.segment = defaults.segment;
  return settings;
}

SpectrogramOptions viewSpectrogramOptions(const ViewAnalysis& settings, double frequency) {
  SpectrogramOptions options;
  options.samplingFrequency = frequency;
  options.window = settings.window;
  options.detrend = settings.detrend;
  options.scaling = settings.scaling;
  if (settings.segment != 0) options.segment = settings.segment;
  return options;
}

ViewSpectrogram viewSpectrogram(std::span<const float> samples, double frequency, const ViewAnalysis& settings,
                                const HeatMapSettings& picture, const std::string& unit) {
  ViewSpectrogram result;
  const SpectrogramOptions options = viewSpectrogramOptions(settings, frequency);
  if (const std::optional<std::string> refused = checkSpectrogram(options)) {
    result.error = *refused;
    return result;
  }
  try {
    const SpectrogramLayout layout = spectrogramLayout(options);
    if (const std::optional<std::string> refused = spectrogramRecordProblem(layout, samples.size())) {
      result.error = *refused;
      return result;
    }
    HeatMapSettings cellSettings = picture;
    // The subtraction is unsigned, so the record must hold at least one whole segment by here.
    // With 1000 samples, a segment of 256 and a step of 128 this gives 744 / 128 + 1 = 6 segments;
    // the rest, shorter than a step, adds none.
    cellSettings.expectedSegments = (samples.size() - layout.segment) / layout.step + 1;
    HeatMapAccumulator& cells = result.cells.emplace(cellSettings, layout.frequencies);
    const std::size_t bins = layout.bins();
    SpectrogramStream stream(options, [&](const SpectrogramBatch& batch) {
      // The batch holds its spectra back to back, so its third one starts at values + 2 * bins.
      for (std::size_t s = 0; s < batch.count; ++s)
        cells.add(segmentTime(layout, batch.firstSegment + s), {batch.values + s * bins, bins});
      return true;
    });
    std::vector<double> block;
    block.reserve(std::min(kBlock, samples.size()));
    // The last block takes what is left: 150000 samples go as 65536, 65536 and 18928.
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
      const std::span<const float> part = samples.subspan(at, std::min(kBlock, samples.size() - at));
      block.assign(part.begin(), part.end());
      stream.push(block.data(), block.size());
    }
    const SpectrogramStream::Summary summary = stream.finish();
    if (!summary.error.empty()) {
      // Some segments may already be in the cells, and viewHeatMap() would paint them instead of
      // the error.
      result.cells.reset();
      result.error = summary.noMemory ? std::string(messages::kCouldNotAllocate) : summary.error;
      return result;
    }
    result.segments = summary.segments;
    result.timeStep = layout.timeStep;
    const std::string shownUnit = squaredUnit(unitOrDefault(unit));
    result.labels.levelTitle = "dB re 1 " + (options.scaling == Scaling::kDensity ? shownUnit + "/Hz" : shownUnit);
    result.labels.power = true;
  } catch (const std::bad_alloc&) {
    result.cells.reset();
    result.error = messages::kCouldNotAllocate;
  }
  return result;
}

HeatMap viewHeatMap(const ViewSpectrogram& spectrogram, int width, int height) {
  // The cells were gathered for a picture size of their own, so width and height serve only the
  // notes.
  if (spectrogram.cells) {
    try {
      return buildHeatMap(*spectrogram.cells, spectrogram.labels);
    } catch (const std::bad_alloc&) {
      HeatMap map;
      map.width = width;
      map.height = height;
      map.area = heatMapArea(width, height);
      map.note = messages::kCouldNotAllocate;
      return map;
    }
  }
  HeatMap map;
  map.width = width;
  map.height = height;
  map.area = heatMapArea(width, height);
  map.note = spectrogram.error.empty() ? std::string(messages::kNoSpectrumYet) : spectrogram.error;
  return map;
}

}  // namespace tavelo::ui
