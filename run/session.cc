/*
 * Holds one loaded set of samples and takes it from loading through the transform to the written
 * spectrum. The state is the gate: computing needs dataLoaded, writing needs spectrumReady, and a
 * call in another state does nothing and returns success. The work can be done in one call
 * (inputData, compute) or in two halves: loadInput and computeAside leave the held samples alone,
 * then takeInput and takeSpectrum put the result in place. An input that is a stream stays open
 * between readHeader and the load that follows.
 */
#include "run/session.h"

#include <cmath>
#include <new>

#include "input/header_scan.h"
#include "spectrum/transform.h"

namespace tavelo {

StepResult Session::checkColumn(int column) {
  if (column < 1) return StepResult(Failure::columnError);
  return {};
}

StepResult Session::checkFrequency(float frequency) {
  // Not above zero covers NaN; an infinite rate gives no usable frequency axis either.
  if (!(frequency > 0.0f) || std::isinf(frequency)) return StepResult(Failure::frequencyError);
  return {};
}

StepResult Session::checkFields(int column, float frequency) {
  // The column is checked first, so when both fields are wrong the column error is the one
  // reported.
  if (StepResult refused = checkColumn(column); !refused.ok()) return refused;
  return checkFrequency(frequency);
}

StepResult Session::readHeader(const std::string& path) {
  pending_.reset();
  pendingPath_.clear();
  auto file = std::make_unique<InputFile>();
  if (file->open(path, standardStreams_) != InputFile::Status::ok) return StepResult(Failure::headerNotOpened, path);
  header_ = scanHeader(*file);
  // A stream cannot be opened again from its start, so the open file is kept for loadInput; other
  // inputs are simply reopened.
  if (file->isStream()) {
    pending_ = std::move(file);
    pendingPath_ = path;
  }
  return {};
}

StepResult Session::inputData(const std::string& path, int column, float frequency) {
  return takeInput(loadInput(path, column, frequency));
}

LoadedInput Session::loadInput(const std::string& path, int column, float frequency, StepProgress* progress) {
  LoadedInput loaded;
  // A refusal returns before the pending stream is touched, so a further call with corrected
  // fields can still read it.
  if (StepResult refused = checkFields(column, frequency); !refused.ok()) {
    loaded.result = std::move(refused);
    return loaded;
  }
  LoadLimits limits = limits_;
  limits.progress = progress;
  LoadResult result;
  if (pending_ && pendingPath_ == path) {
    result = loadSamples(*pending_, column, limits);
  } else {
    InputFile file;
    const InputFile::Status opened = file.open(path, standardStreams_);
    if (opened == InputFile::Status::ok) {
      result = loadSamples(file, column, limits);
    } else {
      result.error = opened == InputFile::Status::noMemory ? LoadError::noMemory : LoadError::notOpened;
    }
  }
  // Dropped whatever the outcome: the stream has been read from, or the load was for another path.
  pending_.reset();
  pendingPath_.clear();
  // Tested before the error, so a cancelled load is reported as stopped and not as a failure.
  if (result.stopped || (progress && progress->cancelled())) {
    loaded.stopped = true;
    return loaded;
  }
  if (!result.ok()) {
    loaded.result = StepResult(Failure::loadFailed, path, result.error);
    return loaded;
  }
  loaded.set = std::move(result.set);
  // The header comes from the last readHeader, so that call has to precede the load for the
  // description to match the file.
  loaded.description = SpectrumDescription{header_, column, frequency};
  return loaded;
}

StepResult Session::takeInput(LoadedInput loaded) {
  // A stopped load counts as success and leaves the earlier samples and state as they were.
  if (loaded.stopped) return {};
  if (!loaded.result.ok()) return std::move(loaded.result);
  // Nothing can fail from here on (moves only): the earlier set is released last.
  adopt(std::move(loaded.set), std::move(loaded.description));
  return {};
}

void Session::adopt(SampleSet set, SpectrumDescription description) {
  set_ = std::move(set);
  loaded_ = std::move(description);
  state_ = SessionState::dataLoaded;
}

StepResult Session::compute(bool withStatistics) {
  // The samples are transformed in place: a second transform of the same load would
  // transform the spectrum.
  if (state_ != SessionState::dataLoaded) return {};
  // The statistics describe the loaded samples, padding included, before the transform.
  if (withStatistics) statistics_ = computeStatistics(set_.samples.data(), set_.N);
  if (!transform(set_.samples.data(), set_.N, true)) return StepResult(Failure::transformFailed);
  state_ = SessionState::spectrumReady;
  return {};
}

// Does the work of compute() on a copy, so the held samples stay untransformed when it is stopped
// or fails. It takes no lock: the session's samples must not change while it runs.
ComputedSpectrum Session::computeAside(bool withStatistics, StepProgress* progress) const {
  ComputedSpectrum computed;
  computed.withStatistics = withStatistics;
  if (state_ != SessionState::dataLoaded) return computed;
  const auto stop = [&] { return progress && progress->cancelled(); };
  // The stages, weighted roughly by what they cost: statistics, copy, transform.
  if (progress) progress->setTotal(4);
  if (stop()) {
    computed.stopped = true;
    return computed;
  }
  if (withStatistics) computed.statistics = computeStatistics(set_.samples.data(), set_.N);
  if (progress) progress->setDone(1);
  if (stop()) {
    computed.stopped = true;
    return computed;
  }
  try {
    computed.spectrum = set_.samples;
  } catch (const std::bad_alloc&) {
    // No StepResult carries this failure, so the caller has to look at noMemory itself.
    computed.noMemory = true;
    return computed;
  }
  if (progress) progress->setDone(2);
  if (stop()) {
    computed.stopped = true;
    return computed;
  }
  if (!transform(computed.spectrum.data(), set_.N, true)) {
    computed.spectrum = {};
    computed.result = StepResult(Failure::transformFailed);
  }
  if (progress) progress->setDone(4);
  // Set after a failed transform too, so that takeSpectrum passes the failure on instead of
  // ignoring the result.
  computed.made = true;
  return computed;
}

StepResult Session::takeSpectrum(ComputedSpectrum computed) {
  if (!computed.made || computed.stopped || state_ != SessionState::dataLoaded) return {};
  // Stored before the result is looked at, as in compute(), where the statistics also remain when
  // the transform fails.
  if (computed.withStatistics) statistics_ = computed.statistics;
  if (!computed.result.ok()) return std::move(computed.result);
  // The spectrum began as a copy of these samples, so N still fits it.
  set_.samples = std::move(computed.spectrum);
  state_ = SessionState::spectrumReady;
  return {};
}

StepResult Session::outputData(const std::string& path) {
  if (state_ != SessionState::spectrumReady) return {};
  return outputResult(writeSpectrum(outputTarget(path), loaded_, spectrum()), path);
}

void Session::releaseSamples() {
  set_ = SampleSet{};
  state_ = SessionState::noData;
}

std::span<const Complex> Session::spectrum() const {
  // Untransformed samples are never handed out as a spectrum. The span points into set_, so it
  // ends with the next load taken in or releaseSamples.
  if (state_ != SessionState::spectrumReady) return {};
  return std::span<const Complex>(set_.samples.data(), static_cast<std::size_t>(set_.N));
}

}  // namespace tavelo
