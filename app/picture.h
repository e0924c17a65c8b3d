#pragma once

// The picture that --plot asks for, of a batch run's result: SVG in every build, PNG in
// the build with the window.

#include <string>

#include "app/options.h"
#include "run/analysis_run.h"

namespace tavelo {

// The picture of the legacy spectrum, as a step after the spectrum file; unset without
// --plot. It goes to `path`, by default the --plot path (a run over many inputs gives
// each input its own).
SpectrumStep legacyPictureStep(const Options& options);
SpectrumStep legacyPictureStep(const Options& options, const std::string& path);

// The picture of the analysis result, for AnalysisRequest::picture; unset without --plot.
// It goes to `path`, by default the --plot path.
using AnalysisPicture = std::function<StepResult(const SpectralResult&, const AnalysisSource&)>;
AnalysisPicture analysisPicture(const Options& options);
AnalysisPicture analysisPicture(const Options& options, const std::string& path);

}  // namespace tavelo
