#pragma once

#include "app/options.h"
#include "run/analysis_run.h"

namespace tavelo {

// The analysis run that `options` ask for, for the input `inputPath` and the output
// `outputPath` ("-" standard output, empty none).
AnalysisRequest analysisRequest(const Options& options, const std::string& inputPath, const std::string& outputPath);

}  // namespace tavelo
