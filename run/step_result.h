#pragma once

// StepResult: what every step of a run returns, in the legacy run, the window and the
// runs with options alike. It says what went wrong and carries what the message needs
// (the path, the loader's error, the reader's or the estimate's own text); messageTexts
// (run/messages.h) turns it into the texts the user sees.

#include <string>
#include <utility>

#include "input/sample_loader.h"
#include "output/output_file.h"

namespace tavelo {

enum class Failure {
  none,
  headerNotOpened,   // the header scan could not open the input
  inputNotOpened,    // a run with options could not open or read its input
  columnError,       // a column below 1
  frequencyError,    // a frequency that is not finite and above zero
  loadFailed,        // the load could not open the input, or see loadError
  transformFailed,   // the transform refused the count
  outputNotOpened,   // the output cannot be opened
  outputNotWritten,  // writing or putting the output in place failed
  noMemory,          // "Could not allocate memory."
  described,         // the reader's or the estimate's own message, in `text`
};

struct StepResult {
  StepResult() = default;
  explicit StepResult(Failure failed, std::string about = {}, LoadError load = LoadError::none)
      : failure(failed), loadError(load), path(std::move(about)) {}
  // A failure that its step words itself (a line the reader could not read, an estimate's
  // refusal of its options).
  static StepResult describedBy(std::string message) {
    StepResult result(Failure::described);
    result.text = std::move(message);
    return result;
  }

  Failure failure = Failure::none;
  LoadError loadError = LoadError::none;  // with loadFailed
  std::string path;                       // the file the failure concerns, if any
  std::string text;                       // with described
  bool ok() const { return failure == Failure::none; }
};

// The result of writing the output at `path` that ended in `status`.
inline StepResult outputResult(OutputFile::Status status, const std::string& path) {
  switch (status) {
    case OutputFile::Status::ok: return {};
    case OutputFile::Status::openFailed: return StepResult(Failure::outputNotOpened, path);
    case OutputFile::Status::writeFailed: break;
  }
  return StepResult(Failure::outputNotWritten, path);
}

}  // namespace tavelo
