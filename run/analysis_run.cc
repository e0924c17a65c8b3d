#include "run/analysis_run.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "base/prefault.h"
#include "input/frequency_from_column.h"
#include "input/table_stream.h"
#include "input/text_source.h"
#include "output/accurate_spectrum_writer.h"
#include "output/output_file.h"
#include "run/audio_input.h"
#include "run/streamed_reading.h"
#include "run/streamed_record.h"
#include "run/channel_steps.h"
#include "run/messages.h"
#include "spectrum/accurate_transform.h"
#include "spectrum/for_chunks.h"
#include "spectrum/peaks.h"

namespace tavelo {
namespace {

// The most samples a set for the legacy transforms may hold, padding included, as the
// legacy load allows.
constexpr std::size_t kMaxSamples = std::size_t{1} << 30;

// The column's name and unit from the table's header, empty where it has none.
std::string fieldOf(const std::vector<std::string>& fields, int column) {
  return column >= 1 && static_cast<std::size_t>(column) <= fields.size() ? fields[static_cast<std::size_t>(column - 1)]
                                                                          : std::string();
}

}  // namespace

StepResult textFailure(const TextProblem& problem, const std::string& path) {
  switch (problem.kind) {
    case TextProblem::Kind::none: break;
    case TextProblem::Kind::notOpened: return StepResult(Failure::inputNotOpened, path);
    case TextProblem::Kind::noMemory: return StepResult(Failure::noMemory);
    case TextProblem::Kind::described: return StepResult::describedBy(problem.message);
  }
  return {};
}

StepResult tableFailure(const TableError& error) {
  return error.kind == TableError::Kind::kNoMemory ? StepResult(Failure::noMemory)
                                                   : StepResult::describedBy(error.message);
}

namespace {

// Writes `text` pieces to the output file or standard output and puts it in place.
class AnalysisOutput {
 public:
  StepResult open(const std::string& path) {
    path_ = path;
    return outputResult(path == "-" ? file_.openStandardOutput() : file_.open(path), path);
  }
  bool write(std::string_view text) { return file_.write(text) == OutputFile::Status::ok; }
  StepResult commit() { return outputResult(file_.commit(), path_); }
  const std::string& path() const { return path_; }

 private:
  OutputFile file_;
  std::string path_;
};

// What the steps hand on to each other.
struct RunState {
  AnalysisInput input;  // the table (without its samples once they are transformed)
  std::optional<SpectralResult> estimate;
  BandTable bands;
  std::vector<std::complex<double>> accurate;
  SpectrumDescription description;
};

constexpr const char* kNoPreambleFrequency =
    "-f from-preamble: no line above the names row gives the sampling interval or rate (Sample Interval, "
    "Sampling Rate, XInc, dt or fs); give the frequency in hertz";

}  // namespace

StepResult frequencyFailure(const AnalysisRequest& request) {
  if (request.frequency != 0.0 || request.reading.timeColumn.chosen()) return StepResult(Failure::frequencyError);
  return StepResult::describedBy(request.inputPath +
                                 " is text and has no sampling frequency of its own: give -f HZ or -f "
                                 "from-column:COLUMN");
}

StepResult preambleFrequencyFailure() { return StepResult::describedBy(kNoPreambleFrequency); }

namespace {

// The size of each read of a streamed input: large enough that the rounds of parsing on
// every thread are long beside the cost of starting them, small beside any memory limit
// (two blocks are held: the one parsed and the one read ahead).
constexpr std::size_t kStreamBlock = std::size_t{8} << 20;

// An estimate that could not be made: out of memory, or the estimate's own reason.
StepResult estimateFailure(const SpectralOutcome& outcome) {
  return outcome.noMemory ? StepResult(Failure::noMemory) : StepResult::describedBy(outcome.error);
}

// Welch's estimate of a long record, read in blocks and fed to the estimate as it is read:
// neither the text nor the column is ever held whole. The result, the header and the
// messages are those of reading the whole input first. It needs the sampling frequency
// before the first sample: a frequency from a time column comes from a first pass over
// the file (streamedColumnFrequency), one from the preamble takes the whole-input path.
// `opened` is the input when it is already open (a stream whose first bytes were looked
// at).
StepResult streamWelch(const AnalysisRequest& request, RunState& state, InputFile& opened) {
  TextSource file;
  if (StepResult refused = openText(request.inputPath, opened, file); !refused.ok()) return refused;
  SpectralOptions options = request.spectral;
  options.samplingFrequency = request.frequency;
  const bool frequencyOk = request.frequency > 0.0 && std::isfinite(request.frequency);
  // Options the estimate refuses are reported after the reading, as the whole-input path
  // reports them; the text is still read for its own failures.
  const std::optional<std::string> refused = WelchStream::check(options);
  std::unique_ptr<WelchStream> welchStream;
  try {
    if (!refused) welchStream = std::make_unique<WelchStream>(options);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  TableStream stream(request.reading);
  const auto feed = [&] {
    const std::span<const double> samples = stream.takeViews().first;
    if (request.summary) request.summary->samples.add(samples.data(), samples.size());
    if (welchStream) welchStream->push(samples.data(), samples.size());
    return true;
  };
  if (StepResult failed = readStreamed(file, request.inputPath, stream, kStreamBlock, feed); !failed.ok()) {
    return failed;
  }
  if (!frequencyOk) return frequencyFailure(request);
  state.input.table = stream.table();
  state.input.table.samples.clear();
  state.input.frequency = request.frequency;
  const SpectralOutcome outcome = refused ? SpectralOutcome{std::nullopt, *refused, false} : welchStream->finish();
  if (!outcome.result) return estimateFailure(outcome);
  state.estimate = std::move(*outcome.result);
  return {};
}

// The padded count of `count` samples, the smallest power of two not below it (1 for none),
// as the legacy load pads its set; 0 beyond the set's limit.
std::size_t paddedCount(std::size_t count) {
  std::size_t padded = 1;
  while (padded < count && padded < kMaxSamples) padded *= 2;
  return padded < count ? 0 : padded;
}

// The samples in single precision (each double rounded to the nearest float), padded
// with zeros to the next power of two. A decimal text
// read in double precision and then rounded can differ in the last bit from the same text
// read directly in single precision, as the legacy rules read it (a double rounding); a
// run with options reads every number in double precision first.
StepResult singlePrecisionSet(const std::vector<double>& samples, SampleSet& set) {
  const std::size_t padded = paddedCount(samples.size());
  if (padded == 0) return StepResult(Failure::noMemory);
  try {
    resizeZeroed(set.samples, padded);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  forChunks(samples.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) set.samples[i] = Complex(static_cast<float>(samples[i]));
  });
  set.N = static_cast<int>(padded);
  set.dataPoints = static_cast<int>(samples.size());
  set.zerosPadded = set.N - set.dataPoints;
  return {};
}

// The legacy file's description of a table: its title, the column's name and unit, the
// column and the frequency in single precision.
StepResult describeTable(const AnalysisRequest& request, const AnalysisInput& input, SpectrumDescription& description) {
  const Table& table = input.table;
  description.header.titleSeen = table.titleSeen;
  description.header.titleText = table.title;
  description.column = table.column;
  description.name = fieldOf(table.names, table.column);
  description.unit = fieldOf(table.units, table.column);
  description.frequency =
      request.legacyFrequency > 0.0f ? request.legacyFrequency : static_cast<float>(input.frequency);
  return Session::checkFrequency(description.frequency);
}

// Step 1: the input, by the legacy rules or the analysis mode's (streamed for Welch's
// average with a given frequency, which also makes the estimate).
StepResult readStep(Session& session, const AnalysisRequest& request, RunState& state) {
  if (request.legacyReading) {
    const RunFields& fields = session.fields();
    if (StepResult refused = Session::checkFields(fields.column, fields.frequency); !refused.ok()) return refused;
    if (StepResult failed = session.readHeader(request.inputPath); !failed.ok()) return failed;
    return session.inputData(request.inputPath, fields.column, fields.frequency);
  }
  // A stream, once its first bytes were read to tell audio from text.
  InputFile opened;
  if (inputIsAudio(request.inputPath, opened)) {
    if (request.output == RunOutput::analysis && request.welch) {
      return readAudioInput(request, opened, state.input, state.estimate);
    }
    std::optional<SpectralResult> none;
    if (StepResult failed = readAudioInput(request, opened, state.input, none); !failed.ok()) return failed;
    if (request.output == RunOutput::analysis) return {};
    return describeTable(request, state.input, state.description);
  }
  if (request.calibration != 0.0) return calibratedTextFailure(request);
  if (request.output == RunOutput::analysis && request.welch && !request.frequencyFromPreamble) {
    if (!request.reading.timeColumn.chosen()) return streamWelch(request, state, opened);
    // A regular file with a time column is read twice: for the frequency, then the
    // estimate. A stream (opened) has one reading, the whole one.
    if (!opened.isOpen()) {
      AnalysisRequest timed = request;
      if (StepResult failed = streamedColumnFrequency(request.inputPath, request.reading, timed.frequency);
          !failed.ok()) {
        return failed;
      }
      return streamWelch(timed, state, opened);
    }
  }
  if (StepResult failed = readsRecordStreamed(request) ? readRecordStreamed(request, state.input, opened)
                                                       : readTableInput(request, state.input, &opened);
      !failed.ok()) {
    return failed;
  }
  if (request.output == RunOutput::analysis) return {};
  return describeTable(request, state.input, state.description);
}

// Step 2: the estimate the request asks for.
StepResult estimateStep(Session& session, const AnalysisRequest& request, RunState& state) {
  std::vector<double>& samples = state.input.table.samples;
  switch (request.output) {
    case RunOutput::legacy: {
      if (!request.legacyReading) {
        SampleSet set;
        if (StepResult failed = singlePrecisionSet(samples, set); !failed.ok()) return failed;
        std::vector<double>().swap(samples);
        session.adopt(std::move(set), state.description);
      }
      // The window never sees statistics of a batch run, so they are not computed.
      return session.compute(false);
    }
    case RunOutput::accurate: {
      // Padded as the legacy set is, with zeros.
      const std::size_t padded = paddedCount(samples.size());
      if (padded == 0) return StepResult(Failure::noMemory);
      try {
        resizeZeroed(samples, padded);
      } catch (const std::bad_alloc&) {
        return StepResult(Failure::noMemory);
      }
      // The count is a power of two, so a refusal can only be the result's memory.
      if (!accurateRealTransformInPlace(samples, state.accurate)) return StepResult(Failure::noMemory);
      std::vector<double>().swap(samples);
      return {};
    }
    case RunOutput::analysis: break;
  }
  if (state.estimate) return {};  // streamed: made while reading, the samples tallied too
  if (request.summary) request.summary->samples.add(samples.data(), samples.size());
  SpectralOptions options = request.spectral;
  options.samplingFrequency = state.input.frequency;
  SpectralOutcome outcome =
      request.welch ? welch(samples.data(), samples.size(), options) : periodogramInPlace(samples, options);
  if (!outcome.result) return estimateFailure(outcome);
  state.estimate = std::move(*outcome.result);
  return {};
}

// Step 2b: the estimate weighted and its band table made (run/band_steps.h), before any
// output is opened.
StepResult bandStep(const AnalysisRequest& request, RunState& state) {
  if (request.output != RunOutput::analysis) return {};
  if (request.weighting) weightEstimate(*request.weighting, *state.estimate);
  if (request.bands.fraction == 0) return {};
  return bandTableStep(request.bands, *state.estimate, state.bands);
}

AnalysisSource sourceOf(const AnalysisRequest& request, const AnalysisInput& input) {
  const Table& table = input.table;
  AnalysisSource source;
  source.input = input.description;
  source.inputPath = request.inputPath;
  source.column = table.column;
  source.columnName = fieldOf(table.names, table.column);
  source.unit = fieldOf(table.units, table.column);
  source.title = table.title;
  source.preambleLines = table.preambleLines;
  source.preambleFrequency = table.preambleFrequency;
  source.weighting = request.weighting;
  // The band file names its weighting, none included.
  if (request.bands.fraction != 0 && !source.weighting) source.weighting = Weighting::kZ;
  source.decibelReference = request.decibelReference;
  return source;
}

// Step 3: the file the request asks for, complete and in place.
StepResult writeStep(Session& session, const AnalysisRequest& request, const RunState& state) {
  switch (request.output) {
    case RunOutput::legacy: return session.outputData(request.outputPath);
    case RunOutput::accurate:
      return outputResult(
          writeAccurateSpectrum(session.outputTarget(request.outputPath), state.description, state.accurate),
          request.outputPath);
    case RunOutput::analysis: break;
  }
  if (request.outputPath.empty()) return {};
  AnalysisOutput output;
  if (StepResult refused = output.open(request.outputPath); !refused.ok()) return refused;
  const TextSink sink = [&](std::string_view text) { return output.write(text); };
  const AnalysisSource source = sourceOf(request, state.input);
  if (!(request.bands.fraction != 0 ? writeBands(source, *state.estimate, state.bands, request.format, sink)
                                    : writeAnalysis(source, *state.estimate, request.format, sink))) {
    return StepResult(Failure::outputNotWritten, output.path());
  }
  return output.commit();
}

// Step 4: the picture, after the file.
StepResult pictureStep(const Session& session, const AnalysisRequest& request, const RunState& state) {
  if (request.output == RunOutput::analysis) {
    return request.picture ? request.picture(*state.estimate, sourceOf(request, state.input)) : StepResult();
  }
  return request.output == RunOutput::legacy && request.legacyPicture ? request.legacyPicture(session) : StepResult();
}

// Step 5: the peaks table on standard output, once the file is in place.
StepResult peaksStep(const AnalysisRequest& request, const RunState& state) {
  if (request.output != RunOutput::analysis || request.peaks == 0) return {};
  const SpectralResult& result = *state.estimate;
  const auto table = [&] {
    return formatPeaks(findPeaks(result, request.peaks), result.scaling,
                       fieldOf(state.input.table.units, state.input.table.column), request.decibelReference);
  };
  if (request.peaksTable != nullptr) {
    try {
      *request.peaksTable = table();
    } catch (const std::bad_alloc&) {
      return StepResult(Failure::noMemory);
    }
    return {};
  }
  AnalysisOutput output;
  if (StepResult refused = output.open("-"); !refused.ok()) return refused;
  output.write(table());
  return output.commit();
}

// The summary's figures of a run that succeeded.
StepResult summaryStep(const AnalysisRequest& request, const RunState& state) {
  if (request.summary == nullptr || request.output != RunOutput::analysis) return {};
  SummaryFigures& figures = *request.summary;
  SummaryRow& row = figures.row;
  row.samples = figures.samples.count();
  row.rms = figures.samples.rms();
  row.frequency = state.input.frequency;
  row.unit = sourceOf(request, state.input).unit;
  try {
    row.peaks = findPeaks(*state.estimate, figures.peaks);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  if (request.bands.fraction != 0) {
    double total = 0.0;
    for (const Band& band : state.bands.bands) total += band.power;
    row.bandTotalLevel = powerDecibels(total, request.decibelReference);
  }
  return {};
}

}  // namespace

StepResult readTableInput(const AnalysisRequest& request, AnalysisInput& input, InputFile* opened) {
  std::string text;
  const TextProblem problem = opened != nullptr && opened->isOpen() ? readWholeText(*opened, request.inputPath, text)
                                                                    : readWholeText(request.inputPath, text);
  if (StepResult refused = textFailure(problem, request.inputPath); !refused.ok()) {
    return refused;
  }
  TableResult read = readTable(text, request.reading);
  if (!read.ok()) return tableFailure(read.error);
  input.table = std::move(read.table);
  input.frequency = request.frequency;
  if (request.reading.timeColumn.chosen()) {
    const ColumnFrequency fromTimes = frequencyFromColumn(input.table);
    if (!fromTimes.error.empty()) return StepResult::describedBy(fromTimes.error);
    input.frequency = fromTimes.frequency;
  }
  if (request.frequencyFromPreamble) {
    if (!(input.table.preambleFrequency > 0.0)) return preambleFrequencyFailure();
    input.frequency = input.table.preambleFrequency;
  }
  if (!(input.frequency > 0.0) || !std::isfinite(input.frequency)) return frequencyFailure(request);
  return {};
}

AnalysisInputResult readAnalysisInput(const AnalysisRequest& request) {
  AnalysisInputResult result;
  const std::vector<std::string> texts = messageTexts(readTableInput(request, result.input));
  if (!texts.empty()) result.error = texts.front();
  return result;
}

int runSteps(Session& session, const AnalysisRequest& request, MessageSink& messages) {
  const auto failed = [&](const StepResult& result) {
    for (const std::string& text : messageTexts(result, Face::batch)) messages.show(text);
    return !result.ok();
  };
  if (request.spectrogram) return failed(spectrogramSteps(request)) ? 1 : 0;
  if (request.severalChannels()) return failed(runChannelSteps(request)) ? 1 : 0;
  RunState state;
  if (failed(readStep(session, request, state)) || failed(estimateStep(session, request, state)) ||
      failed(bandStep(request, state)) || failed(writeStep(session, request, state)) ||
      failed(pictureStep(session, request, state)) || failed(peaksStep(request, state)) ||
      failed(summaryStep(request, state))) {
    return 1;
  }
  session.releaseSamples();
  return 0;
}

int runAnalysis(const AnalysisRequest& request, MessageSink& messages) {
  Session session(
      RunFields{request.inputPath, request.outputPath, request.reading.column.number, request.legacyFrequency, 5});
  session.allowStandardStreams(true);
  return runSteps(session, request, messages);
}

AnalysisSource analysisSource(const AnalysisRequest& request, const AnalysisInput& input) {
  return sourceOf(request, input);
}

StepResult calibratedTextFailure(const AnalysisRequest& request) {
  return StepResult::describedBy("--calibration and --unit scale an audio file's samples; " + request.inputPath +
                                 " is text");
}

}  // namespace tavelo
