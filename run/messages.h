#pragma once

// Every text Tavelo shows to its user, in one place.

#include <string>
#include <string_view>
#include <vector>

#include "output/output_file.h"
#include "run/step_result.h"

namespace tavelo::messages {

inline std::string couldNotOpen(std::string_view path) { return "Could not open " + std::string(path) + "."; }
inline std::string couldNotWrite(std::string_view path) { return "Could not write " + std::string(path) + "."; }
inline std::string couldNotOpenFileOrColumn(std::string_view path) {
  return "Could not open file " + std::string(path) + " or column error.";
}
inline constexpr std::string_view kColumnNumberError = "Column number error.";
inline constexpr std::string_view kCouldNotAllocate = "Could not allocate memory.";
inline constexpr std::string_view kCouldNotComputeFft = "Could not compute FFT.";
inline constexpr std::string_view kColumnError = "Column error.";
inline constexpr std::string_view kFrequencyError = "Frequency error.";

// Fewer than five command-line fields ask for the window; these say why there is none.
inline constexpr std::string_view kNoWindowInThisBuild =
    "The window is not available in this build; run a batch run instead: "
    "tavelo INPUT OUTPUT COLUMN FREQUENCY X.";
inline constexpr std::string_view kNoDisplay =
    "No display is available for the window; run a batch run instead: "
    "tavelo INPUT OUTPUT COLUMN FREQUENCY X.";
// The window and the PNG pictures live in the window's module; `problem` says why it
// could not be opened.
inline std::string noWindowModule(std::string_view problem) {
  return "The window could not be started (" + std::string(problem) +
         "); run a batch run instead: tavelo INPUT OUTPUT COLUMN FREQUENCY X.";
}
inline std::string noPngModule(std::string_view plotPath, std::string_view problem) {
  return "--plot=" + std::string(plotPath) + ": PNG pictures cannot be painted (" + std::string(problem) +
         "); an SVG picture (--plot=FILE.svg) needs no window module.";
}

// The spectrum view's own texts.
inline constexpr std::string_view kNoSpectrumYet = "No spectrum yet: press Compute PSD in the main window.";
inline constexpr std::string_view kSpectrumNoLongerLoaded =
    "The spectrum shown is no longer loaded: press Compute PSD again to save it.";

}  // namespace tavelo::messages

namespace tavelo {

// Who reports a step's result: the batch run and the window word a failed load
// differently.
enum class Face { batch, window };

// The texts a step's result shows, in the order they are shown; none for success. A
// failed load shows the loader's own message first, when it has one.
std::vector<std::string> messageTexts(const StepResult& result, Face face = Face::batch);

// The one text of writing `path` with `status`: empty when it was written, otherwise
// "Could not open PATH." or "Could not write PATH.". Every writer's status reaches the
// user through it.
std::string outputMessage(OutputFile::Status status, const std::string& path);

}  // namespace tavelo
