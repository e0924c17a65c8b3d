#include "app/analysis_mode.h"

#include <string>
#include <utility>

#include "app/analysis_request.h"
#include "app/picture.h"
#include "run/analysis_run.h"
#include "run/many_files.h"

namespace tavelo {
namespace {

// The analysis file's extension, and the legacy file's, in a run over many files.
std::string_view extensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::csv: return ".csv";
    case OutputFormat::tsv: return ".tsv";
    case OutputFormat::legacy: break;
  }
  return ".txt";
}

// One input to `outputPath`, in the layout the options ask for.
int runOne(const Options& options, const std::string& inputPath, const std::string& outputPath, MessageSink& messages) {
  AnalysisRequest request = analysisRequest(options, inputPath, outputPath);
  request.picture = analysisPicture(options);
  request.legacyPicture = legacyPictureStep(options);
  return runAnalysis(request, messages);
}

}  // namespace

AnalysisModeResult runAnalysisMode(const Options& options, MessageSink& messages) {
  if (!options.outputDir.empty()) {
    const std::string_view extension = extensionOf(options.format);
    return {runEachFile(
                options.inputPaths,
                [&](std::size_t i, MessageSink& sink) {
                  const std::string& input = options.inputPaths[i];
                  return runOne(options, input, outputPathFor(options.outputDir, input, extension), sink);
                },
                messages),
            {}};
  }
  // Without an OUTPUT the parser chose standard output, or no analysis file beside a
  // peaks table; the table and the file cannot share standard output.
  const std::string& output = options.fields.outputPath;
  if (options.peaks != 0 && output == "-") {
    return {2, "--peaks writes its table to standard output; give the analysis file an OUTPUT path"};
  }
  return {runOne(options, options.fields.inputPath, output, messages), {}};
}

}  // namespace tavelo
