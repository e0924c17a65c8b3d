#pragma once

// The run of a spectrogram: the input read in blocks and fed to the spectrogram as it is
// read, each finished batch of segments written to the long-form analysis file at once
// and handed to the picture, so that the memory is that of a batch of segments and of the
// picture, never of the record. An input whose sampling frequency only the input itself
// gives (a time column, a preamble, an audio file) is read whole first and then streamed
// through the same steps. The file is put in place once complete, then the picture is
// written; the first failure ends the run with its message, and no partial file is left.

#include <functional>
#include <memory>
#include <span>

#include "output/analysis_writer.h"
#include "run/step_result.h"
#include "spectrum/spectrogram.h"

namespace tavelo {

struct AnalysisRequest;

// A picture of the spectrogram, filled segment by segment while the record streams.
class SpectrogramPicture {
 public:
  virtual ~SpectrogramPicture() = default;
  // One segment's values at its time, in the order of the segments.
  virtual void add(double time, std::span<const double> values) = 0;
  // Draws and writes the picture once every segment is in.
  virtual StepResult finish(const AnalysisSource& source) = 0;
};

// Makes the picture for the layout (may throw std::bad_alloc).
using SpectrogramPictureMaker = std::function<std::unique_ptr<SpectrogramPicture>(const SpectrogramLayout& layout)>;

struct SpectrogramRequest {
  SpectrogramOptions options;       // its sampling frequency is the input's
  SpectrogramPictureMaker picture;  // unset: none
};

// The steps of a request whose `spectrogram` is set: read, transform, write, picture.
StepResult spectrogramSteps(const AnalysisRequest& request);

}  // namespace tavelo
