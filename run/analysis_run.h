#pragma once

// The run of one input: one chain of steps (read, estimate, write, picture, peaks), with
// the reading, the estimate and the writer chosen by the request:
// - the legacy rules (the session's header scan and load, the fields of the five-field
//   command line), the legacy single-precision transform and the legacy file: the run
//   without options;
// - the analysis mode's rules (readTable: double precision, loud errors, names, quotes,
//   decimal comma, the last line read) for every run with an option, then
//   - the legacy file of the legacy transform of the samples rounded to single precision,
//   - the legacy file of the accurate transform of the doubles, or
//   - the analysis file of a spectral estimate (the periodogram of the whole record, or
//     Welch's average with a segment length) and the peaks table.
// Welch's average with a given frequency streams the input through the estimate in blocks
// instead, holding neither the text nor the column; the periodogram and the accurate
// transform of one channel without a time column read the text in blocks straight into
// the column (run/streamed_record.h) and transform it in its own room. The result and
// messages are the same.
// Every step returns a StepResult; the first failure ends the run with its messages.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "input/input_file.h"
#include "input/text_source.h"
#include "input/table_reader.h"
#include "input/text_source.h"
#include "output/analysis_writer.h"
#include "run/band_steps.h"
#include "output/channels_writer.h"
#include "run/message_sink.h"
#include "run/session.h"
#include "run/spectrogram_steps.h"
#include "run/summary_figures.h"
#include "spectrum/spectral_density.h"

namespace tavelo {

// The computation and the file a run makes.
enum class RunOutput {
  analysis,  // the analysis file (and the peaks table) of the spectral estimate
  legacy,    // the legacy file of the legacy single-precision transform
  accurate,  // the legacy file of the accurate double-precision transform
};

// A step of its own after the legacy file is written (a picture of the spectrum): it
// fails the run as any step does.
using SpectrumStep = std::function<StepResult(const Session& session)>;

struct AnalysisRequest {
  std::string inputPath;   // "-" is standard input
  std::string outputPath;  // "-" is standard output; empty: no analysis file
  // The legacy rules with the session's fields (column, single-precision frequency), as
  // the run without options reads; otherwise `reading` by the analysis mode's rules.
  bool legacyReading = false;
  TableOptions reading;    // the column (number or name), the time column, the reading rules
  double frequency = 0.0;  // hertz; 0 when the time column or the preamble gives it
  // The frequency is the one the preamble above the names row states.
  bool frequencyFromPreamble = false;
  // The frequency the legacy file names, read from its text in single precision; 0: the
  // frequency found, rounded to single precision.
  float legacyFrequency = 0.0f;
  // An audio input's samples in `unit`: `calibration` of it per full scale; 0: full scale
  // (unit FS).
  double calibration = 0.0;
  std::string unit;
  RunOutput output = RunOutput::analysis;
  bool welch = false;  // spectral.segment is set: Welch's method
  SpectralOptions spectral;
  AnalysisFormat format = AnalysisFormat::kCsv;
  // The estimate's values weighted, before the file, the picture and the peaks see them;
  // unset: none asked for.
  std::optional<Weighting> weighting;
  BandRequest bands;              // the band file in place of the estimate's rows
  double decibelReference = 0.0;  // every dB re this value (AnalysisSource); 0: none given
  std::size_t peaks = 0;          // the peaks table of that many peaks on standard output; 0: none
  // Where the peaks table goes instead of standard output (a run over many files keeps
  // each input's table to write them in the inputs' order); unset: standard output.
  std::string* peaksTable = nullptr;
  // The figures of the input's summary row, filled as the run goes (the samples as read)
  // and once it succeeded (the rest). Unset: no summary.
  SummaryFigures* summary = nullptr;
  // A picture of the analysis result, made after the analysis file. Unset: none.
  std::function<StepResult(const SpectralResult& result, const AnalysisSource& source)> picture;
  // A picture of the legacy spectrum, made after the legacy file. Unset: none.
  SpectrumStep legacyPicture;
  // The spectrogram's long-form file (and its picture) instead of a spectral estimate.
  std::optional<SpectrogramRequest> spectrogram;

  // Several channels (reading.moreColumns, reading.allColumns or a reference): the
  // channels' steps (run/channel_steps.h) with the reference and the estimates below.
  std::optional<ColumnChoice> reference;  // never one of the reading's columns
  ChannelEstimates estimates;
  // A picture of the channels' result, made after the analysis file. Unset: none.
  std::function<StepResult(const ChannelsResult& result, const ChannelsSource& source)> channelsPicture;

  bool severalChannels() const { return reading.allColumns || !reading.moreColumns.empty() || reference.has_value(); }
};

// Runs the request's steps in `session` (which holds the legacy spectrum while the run
// goes on, and the fields when the reading is the legacy one), stopping at the first
// failure with its messages. Returns the exit status: 0 when everything was written, 1
// when a step failed; no partial output file is ever left.
int runSteps(Session& session, const AnalysisRequest& request, MessageSink& messages);

// The same in a session of its own, in which "-" names standard input and output.
int runAnalysis(const AnalysisRequest& request, MessageSink& messages);

// What the result was computed from, for the analysis file's description.
struct AnalysisInput {
  Table table;
  double frequency = 0.0;
  DescriptionLines description;  // what the input says of itself beyond the table (an audio file's format)
};

// The reading step of a request read by the analysis mode's rules: the whole input, and
// its frequency (given, or from the time column).
// A stream already opened (to look at its first bytes) is read from `opened`.
StepResult readTableInput(const AnalysisRequest& request, AnalysisInput& input, InputFile* opened = nullptr);

// The reading and the frequency of `request`, with the reading step's message; an empty
// error on success.
struct AnalysisInputResult {
  AnalysisInput input;
  std::string error;
};
AnalysisInputResult readAnalysisInput(const AnalysisRequest& request);

// The failures of reading a text, for the steps that read one: it could not be read as
// text (not opened, no memory, or its own message: not text, compressed data cut short
// or corrupt); the reader's failure; a frequency that is not a positive number, or was
// not given (only an audio file has one of its own).
StepResult textFailure(const TextProblem& problem, const std::string& path);
StepResult tableFailure(const TableError& error);
StepResult frequencyFailure(const AnalysisRequest& request);
// -f from-preamble on an input whose preamble states no sampling interval or rate.
StepResult preambleFrequencyFailure();
// What the analysis file describes of the input.
AnalysisSource analysisSource(const AnalysisRequest& request, const AnalysisInput& input);
// A calibration asked for on an input that is text.
StepResult calibratedTextFailure(const AnalysisRequest& request);

}  // namespace tavelo
