/*
 * Turns the parsed options and two paths into the request for one run, copying fields without
 * checking them or touching a file. Settings the options leave out keep the defaults that the
 * request or the chosen estimate starts with. The order matters: the spectral settings begin from
 * defaults that depend on whether Welch averaging was chosen, and a spectrogram later withdraws
 * that choice.
 */
#include "app/analysis_request.h"

namespace tavelo {

AnalysisRequest analysisRequest(const Options& options, const std::string& inputPath, const std::string& outputPath) {
  AnalysisRequest request;
  request.inputPath = inputPath;
  request.outputPath = outputPath;
  request.reading.separators = options.separators;
  request.reading.decimalComma = options.decimalComma;
  request.reading.missing = options.missing;
  request.reading.column.number = options.fields.column;
  request.reading.column.name = options.columnName;
  for (const ChannelChoice& channel : options.moreChannels)
    request.reading.moreColumns.push_back({channel.number, channel.name});
  request.reading.allColumns = options.allChannels;
  if (options.reference) request.reference = ColumnChoice{options.reference->number, options.reference->name};
  request.estimates = options.estimates;
  request.reading.timeColumn.number = options.frequencyColumn;
  request.reading.timeColumn.name = options.frequencyColumnName;
  request.reading.skip = options.skip;
  request.frequencyFromPreamble = options.frequencyFromPreamble;
  request.frequency = options.frequencyHz;
  request.legacyFrequency = options.fields.frequency;
  request.calibration = options.calibration;
  request.unit = options.unit;
  // For csv and tsv the output keeps the request's initial value, and options.accurate has no
  // effect here.
  if (options.format == OutputFormat::legacy)
    request.output = options.accurate ? RunOutput::accurate : RunOutput::legacy;
  request.welch = options.segment > 0;
  // The defaults of the reference: the periodogram's boxcar, Welch's hann.
  request.spectral = request.welch ? welchDefaults(static_cast<std::size_t>(options.segment)) : periodogramDefaults();
  // Assigned only when given; otherwise the window of the defaults chosen above stays.
  if (options.windowGiven) request.spectral.window = options.window;
  request.spectral.detrend = options.detrend;
  request.spectral.scaling = options.scaling;
  request.spectral.nfft = static_cast<std::size_t>(options.nfft);
  if (request.welch) {
    if (options.overlap) request.spectral.overlap = static_cast<std::size_t>(*options.overlap);
    request.spectral.average = options.average;
  }
  // The spectrogram holds its own copy of the shared settings; segment 0 or no overlap leaves the
  // defaults of SpectrogramOptions.
  if (options.spectrogram) {
    SpectrogramOptions& s = request.spectrogram.emplace().options;
    if (options.windowGiven) s.window = options.window;
    s.detrend = options.detrend;
    s.scaling = options.scaling;
    s.mode = options.spectrogramMode;
    if (options.segment > 0) s.segment = static_cast<std::size_t>(options.segment);
    if (options.overlap) s.overlap = static_cast<std::size_t>(*options.overlap);
    s.nfft = static_cast<std::size_t>(options.nfft);
    s.weighting = options.weighting.value_or(Weighting::kZ);
    // A segment of 256 has set welch to true above, but here that length belongs to the
    // spectrogram, so this must stay after the earlier assignment.
    request.welch = false;
  }
  // Legacy falls to kCsv as well; request.output is what tells that run apart.
  request.format = options.format == OutputFormat::tsv ? AnalysisFormat::kTsv : AnalysisFormat::kCsv;
  request.peaks = static_cast<std::size_t>(options.peaks);
  request.weighting = options.weighting;
  request.bands.fraction = options.bands;
  if (options.bandRange) request.bands.range = FrequencyRange{options.bandRange->first, options.bandRange->second};
  request.decibelReference = options.dbReference;
  return request;
}

}  // namespace tavelo
