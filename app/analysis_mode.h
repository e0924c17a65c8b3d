#pragma once

// The batch run with options on either platform: one input to a file or standard
// output, or many inputs into a folder, in the layout the options ask for.

#include <string>

#include "app/options.h"
#include "run/message_sink.h"

namespace tavelo {

// Exit status of the run; a command line that cannot be used (the peaks table and the
// analysis file both on standard output) gives `refusal` and 2, with nothing touched.
struct AnalysisModeResult {
  int exitStatus = 0;
  std::string refusal;
};
AnalysisModeResult runAnalysisMode(const Options& options, MessageSink& messages);

}  // namespace tavelo
