#include "app/analysis_mode.h"

#include <string>
#include <utility>
#include <vector>

#include "app/analysis_request.h"
#include "app/channels_picture.h"
#include "app/picture.h"
#include "app/spectrogram_picture.h"
#include "output/output_file.h"
#include "run/analysis_run.h"
#include "run/many_files.h"
#include "run/messages.h"
#include "run/output_names.h"
#include "ui/png_pictures.h"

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

// With --output-dir, --plot's file name gives only the picture's format.
std::string_view pictureExtensionOf(PlotFormat format) { return format == PlotFormat::png ? ".png" : ".svg"; }

// One input to `outputPath`, in the layout the options ask for.
int runOne(const Options& options, const std::string& inputPath, const std::string& outputPath, MessageSink& messages) {
  AnalysisRequest request = analysisRequest(options, inputPath, outputPath);
  request.picture = analysisPicture(options);
  request.legacyPicture = legacyPictureStep(options);
  if (request.spectrogram) request.spectrogram->picture = spectrogramPicture(options, options.plotPath);
  request.channelsPicture = channelsPicture(options);
  return runAnalysis(request, messages);
}

// One input of a run over many: its file and picture in the folder, and its peaks table
// kept in its report, headed by its path, for standard output in the order of the inputs.
int runInFolder(const Options& options, const std::string& input, FileReport& report) {
  if (std::string refused = inputKindRefusal(input); !refused.empty()) {
    report.show(refused);
    return 1;
  }
  const std::string& dir = options.outputDir;
  const std::string output = outputPathFor(dir, input, extensionOf(options.format));
  const std::string picture =
      options.plotPath.empty() ? std::string() : outputPathFor(dir, input, pictureExtensionOf(options.plotFormat));
  AnalysisRequest request = analysisRequest(options, input, output);
  request.legacyPicture = legacyPictureStep(options, picture);
  request.picture = analysisPicture(options, picture);
  if (request.spectrogram) request.spectrogram->picture = spectrogramPicture(options, picture);
  request.channelsPicture = channelsPicture(options, picture);
  // The table is kept, headed by its input, for standard output in the inputs' order.
  std::string table;
  request.peaksTable = &table;
  const int status = runAnalysis(request, report);
  if (!table.empty()) report.output = "# input: " + input + "\n" + table;
  return status;
}

// Many inputs into one folder: the outputs' names checked and the folder made before any
// input is read.
AnalysisModeResult runManyFiles(const Options& options, MessageSink& messages) {
  std::vector<std::string_view> extensions = {extensionOf(options.format)};
  if (!options.plotPath.empty()) extensions.push_back(pictureExtensionOf(options.plotFormat));
  if (std::string refused = outputNamesRefusal(options.outputDir, options.inputPaths, extensions); !refused.empty()) {
    return {2, std::move(refused)};
  }
  if (std::string failed = prepareOutputFolder(options.outputDir); !failed.empty()) {
    messages.show(failed);
    return {1, {}};
  }
  // The painting is made ready here, on the main thread, before any task paints.
  if (options.plotFormat == PlotFormat::png) preparePngPictures();
  OutputFile tables;
  const bool tablesOpen = options.peaks > 0;
  if (tablesOpen && tables.openStandardOutput() != OutputFile::Status::ok) {
    messages.show(messages::couldNotWrite("-"));
    return {1, {}};
  }
  int status = runEachFile(
      options.inputPaths,
      [&](std::size_t i, FileReport& report) { return runInFolder(options, options.inputPaths[i], report); }, messages,
      [&](std::string_view table) {
        if (tablesOpen) tables.write(table);
      });
  if (tablesOpen && tables.commit() != OutputFile::Status::ok) {
    messages.show(messages::couldNotWrite("-"));
    status = 1;
  }
  return {status, {}};
}

}  // namespace

AnalysisModeResult runAnalysisMode(const Options& options, MessageSink& messages) {
  if (!options.outputDir.empty()) return runManyFiles(options, messages);
  // Without an OUTPUT the parser chose standard output, or no analysis file beside a
  // peaks table.
  return {runOne(options, options.fields.inputPath, options.fields.outputPath, messages), {}};
}

}  // namespace tavelo
