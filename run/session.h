#pragma once

// Session: the state of one run of Tavelo, in the batch run and in the window alike, and
// the steps that change it. The entry point creates one; tests build their own.
//
// Each step returns a StepResult, never shows anything itself; messageTexts (run/messages.h)
// turns a result into the texts the user sees. The batch run is the same steps stopping at
// the first failure (run/batch_run.h), so the two faces cannot drift apart.

#include <memory>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "base/header_lines.h"
#include "base/step_progress.h"
#include "input/input_file.h"
#include "input/sample_loader.h"
#include "output/spectrum_writer.h"
#include "run/step_result.h"
#include "spectrum/complex.h"
#include "spectrum/statistics.h"

namespace tavelo {

// The fields a run starts from: the command line's, and then the window's as the user
// edits them. A path longer than 299 characters is kept whole, so that a failure can name
// it, and is never opened.
struct RunFields {
  std::string inputPath;
  std::string outputPath;
  int column = 0;
  float frequency = 0.0f;
  int fieldCount = 0;  // how many the command line gave, 0 to 5

  friend bool operator==(const RunFields&, const RunFields&) = default;
};

enum class SessionState {
  noData,         // nothing loaded yet
  dataLoaded,     // a sample set is loaded and not yet transformed
  spectrumReady,  // the loaded set has been transformed into its spectrum
};

// A load made aside (Session::loadInput), for the session to take.
struct LoadedInput {
  StepResult result;
  SampleSet set;
  SpectrumDescription description;
  bool stopped = false;  // cancelled: nothing to take
};

// A spectrum made aside from a copy of the loaded set (Session::computeAside).
struct ComputedSpectrum {
  StepResult result;
  std::vector<Complex> spectrum;  // the transformed copy, when result is ok
  Statistics statistics;
  bool withStatistics = false;
  bool made = false;      // false: no data were loaded, or it stopped, or no copy could be had
  bool stopped = false;   // cancelled
  bool noMemory = false;  // the copy could not be had; compute() in place still can
};

class Session {
 public:
  explicit Session(RunFields fields = {}) : fields_(std::move(fields)) {}

  RunFields& fields() { return fields_; }
  const RunFields& fields() const { return fields_; }

  // Refuses a column below 1 and a frequency that is not finite and above zero, in this
  // order, before any file is opened.
  static StepResult checkFields(int column, float frequency);
  static StepResult checkColumn(int column);
  static StepResult checkFrequency(float frequency);

  // Scans the header of `path`; on success the header found replaces the earlier one.
  StepResult readHeader(const std::string& path);
  // Checks column and frequency, then loads the column of `path`. A failed load loses
  // nothing: the earlier set, its counts, its description and the state stay as they
  // were. On success the state is dataLoaded, and the spectrum file will describe this
  // load: the header of the last scan, `column` and `frequency`.
  StepResult inputData(const std::string& path, int column, float frequency);
  // inputData in two halves, for a window that loads off its own thread: loadInput reads
  // the set aside and changes nothing the user sees (it only uses up the input a stream's
  // header scan kept), reporting to `progress` and stopping when it is cancelled;
  // takeInput then makes it the session's exactly as inputData does. A stopped load
  // changes nothing. Between the two, no other step may run.
  LoadedInput loadInput(const std::string& path, int column, float frequency, StepProgress* progress = nullptr);
  StepResult takeInput(LoadedInput loaded);
  // With data loaded: the statistics of the samples (unless `withStatistics` is false),
  // then the forward transform in place; the state becomes spectrumReady. Does nothing
  // in any other state.
  StepResult compute(bool withStatistics = true);
  // compute in two halves, for a window that transforms off its own thread while the
  // loaded set stays as it is: computeAside transforms a copy (the statistics, the copy
  // and the transform are its stages in `progress`) and changes nothing; takeSpectrum
  // then ends as compute would have, bit for bit. A stopped or unmade one changes nothing.
  ComputedSpectrum computeAside(bool withStatistics, StepProgress* progress = nullptr) const;
  StepResult takeSpectrum(ComputedSpectrum computed);
  // With the spectrum ready: writes it to `path`. Does nothing in any other state.
  StepResult outputData(const std::string& path);
  // Takes a sample set loaded elsewhere, as a successful load would; the state becomes
  // dataLoaded.
  void adopt(SampleSet set, SpectrumDescription description);
  // Frees the sample set's memory; the state becomes noData.
  void releaseSamples();

  SessionState state() const { return state_; }
  const HeaderLines& header() const { return header_; }
  const SampleSet& sampleSet() const { return set_; }
  // The spectrum while the state is spectrumReady, otherwise empty.
  std::span<const Complex> spectrum() const;
  const Statistics& statistics() const { return statistics_; }
  const SpectrumDescription& loaded() const { return loaded_; }

  // For tests: the load's limits.
  void setLoadLimits(const LoadLimits& limits) { limits_ = limits; }
  // Lets the path "-" name standard input as the input and standard output as the
  // output (the command line's batch runs).
  void allowStandardStreams(bool allowed) { standardStreams_ = allowed; }
  OutputTarget outputTarget(const std::string& path) const { return {path, standardStreams_ && path == "-"}; }

 private:
  RunFields fields_;
  HeaderLines header_;
  SampleSet set_;
  SpectrumDescription loaded_;
  Statistics statistics_;
  SessionState state_ = SessionState::noData;
  LoadLimits limits_;
  bool standardStreams_ = false;
  // An input that can be read only once, opened by the header scan and kept for the load
  // of the same path that follows it.
  std::unique_ptr<InputFile> pending_;
  std::string pendingPath_;
};

}  // namespace tavelo
