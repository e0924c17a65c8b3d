#pragma once

// The picture that --plot asks for, of a batch run's result: SVG in every build, PNG in
// the build with the window.

#include <string>

#include "app/options.h"
#include "run/analysis_run.h"

namespace tavelo {

// Why the options' picture cannot be made in this run, or empty.
std::string pictureRefusal(const Options& options);

// The picture of the legacy spectrum, as a step after the spectrum file; unset without
// --plot.
SpectrumStep legacyPictureStep(const Options& options);

// The picture of the analysis result, for AnalysisRequest::picture; unset without --plot.
std::function<StepResult(const SpectralResult&, const AnalysisSource&)> analysisPicture(const Options& options);

}  // namespace tavelo
