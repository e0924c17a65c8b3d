#pragma once

#include "app/options.h"
#include "run/analysis_run.h"

namespace tavelo {

// The run that `options` ask for, for the input `inputPath` and the output `outputPath`
// ("-" standard output, empty none): read by the analysis mode's rules whatever the
// layout, then the legacy file (of the legacy or the accurate transform) or the analysis
// file. The pictures are left unset.
AnalysisRequest analysisRequest(const Options& options, const std::string& inputPath, const std::string& outputPath);

}  // namespace tavelo
