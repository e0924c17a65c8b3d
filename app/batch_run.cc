#include "app/batch_run.h"

#include <cmath>

#include "app/messages.h"
#include "input/header_scan.h"
#include "input/sample_loader.h"
#include "output/spectrum_writer.h"
#include "spectrum/transform.h"

namespace tavelo {

int runBatch(RunSettings& settings, MessageSink& messages) {
  // Refused before any file is opened, as the window refuses them: a column below 1
  // selects nothing and a frequency that is not a positive finite number has no spectrum.
  if (settings.column < 1) {
    messages.show(messages::kColumnError);
    return 1;
  }
  if (!(std::isfinite(settings.frequency) && settings.frequency > 0.0f)) {
    messages.show(messages::kFrequencyError);
    return 1;
  }
  if (!scanHeader(settings) || !loadSamples(settings, messages)) {
    messages.show(messages::couldNotOpen(settings.inputPath));
    return 1;
  }
  if (!transform(settings.samples.data(), settings.N, true)) {
    messages.show(messages::kCouldNotComputeFft);
    return 1;
  }
  switch (writeSpectrum(settings)) {
    case WriteResult::ok:
      break;
    case WriteResult::openFailed:
      messages.show(messages::couldNotOpen(settings.outputPath));
      return 1;
    case WriteResult::writeFailed:
      messages.show(messages::couldNotWrite(settings.outputPath));
      return 1;
  }
  settings.samples.clear();
  settings.samples.shrink_to_fit();
  return 0;
}

}  // namespace tavelo
