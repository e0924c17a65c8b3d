#include "app/analysis_mode.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/analysis_request.h"
#include "app/channels_picture.h"
#include "app/picture.h"
#include "app/spectrogram_picture.h"
#include "output/output_file.h"
#include "run/analysis_run.h"
#include "run/campaign_summary.h"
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

// The summary's layout for the options' estimates.
SummaryLayout summaryLayoutOf(const Options& options) {
  return summaryLayout(analysisRequest(options, {}, {}), static_cast<std::size_t>(options.summaryPeaks()));
}

// Passes messages on and keeps them, for a summary row's status.
class KeptMessages final : public MessageSink {
 public:
  explicit KeptMessages(MessageSink& next) : next_(next) {}
  void show(std::string_view message) override {
    kept.emplace_back(message);
    next_.show(message);
  }
  std::vector<std::string> kept;

 private:
  MessageSink& next_;
};

// The run of one input that fills `figures` for its summary row (none when null).
int runOne(const Options& options, const std::string& inputPath, const std::string& outputPath, MessageSink& messages,
           SummaryFigures* figures = nullptr) {
  AnalysisRequest request = analysisRequest(options, inputPath, outputPath);
  request.picture = analysisPicture(options);
  request.legacyPicture = legacyPictureStep(options);
  if (request.spectrogram) request.spectrogram->picture = spectrogramPicture(options, options.plotPath);
  request.channelsPicture = channelsPicture(options);
  request.summary = figures;
  return runAnalysis(request, messages);
}

// One input to `outputPath` with its summary of one row beside it.
int runOneWithSummary(const Options& options, MessageSink& messages) {
  const std::string& input = options.fields.inputPath;
  CampaignSummary summary;
  if (std::string failed = summary.open(options.summaryPath, summaryLayoutOf(options), 1); !failed.empty()) {
    messages.show(failed);
    return 1;
  }
  SummaryFigures figures;
  figures.peaks = static_cast<std::size_t>(options.summaryPeaks());
  KeptMessages kept(messages);
  int status = runOne(options, input, options.fields.outputPath, kept, &figures);
  SummaryRow row = status == 0 ? std::move(figures.row) : failedRow(input, kept.kept);
  row.input = input;
  summary.finished(0, std::move(row));
  if (std::string failed = summary.commit(); !failed.empty()) {
    messages.show(failed);
    status = 1;
  }
  return status;
}

// One input of a run over many: its file and picture in the folder, and its peaks table
// kept in its report, headed by its path, for standard output in the order of the inputs.
int runInFolder(const Options& options, const std::string& input, FileReport& report, SummaryFigures* figures) {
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
  request.summary = figures;
  // The table is kept, headed by its input, for standard output in the inputs' order.
  std::string table;
  request.peaksTable = &table;
  const int status = runAnalysis(request, report);
  if (!table.empty()) report.output = "# input: " + input + "\n" + table;
  return status;
}

// Why --summary cannot be written: it would replace an input or one of the outputs.
std::string summaryNameRefusal(const Options& options, const std::vector<std::string>& inputs,
                               const std::vector<std::string>& outputs) {
  if (options.summaryPath.empty()) return {};
  const std::string summary = "--summary=" + options.summaryPath;
  if (std::string input = sameFileAmong(options.summaryPath, inputs); !input.empty()) {
    return summary + " would replace the input " + input + "; write it elsewhere";
  }
  if (std::string output = sameFileAmong(options.summaryPath, outputs); !output.empty()) {
    return summary + " is also the output " + output + "; write it elsewhere";
  }
  return {};
}

// Many inputs into one folder: the outputs' names checked and the folder made before any
// input is read.
AnalysisModeResult runManyFiles(const Options& options, MessageSink& messages) {
  std::vector<std::string_view> extensions = {extensionOf(options.format)};
  if (!options.plotPath.empty()) extensions.push_back(pictureExtensionOf(options.plotFormat));
  if (std::string refused = outputNamesRefusal(options.outputDir, options.inputPaths, extensions); !refused.empty()) {
    return {2, std::move(refused)};
  }
  if (!options.summaryPath.empty()) {
    std::vector<std::string> outputs;
    for (const std::string& input : options.inputPaths) {
      for (const std::string_view extension : extensions)
        outputs.push_back(outputPathFor(options.outputDir, input, extension));
    }
    if (std::string refused = summaryNameRefusal(options, options.inputPaths, outputs); !refused.empty()) {
      return {2, std::move(refused)};
    }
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
  std::optional<CampaignSummary> summary;
  if (!options.summaryPath.empty()) {
    std::string failed =
        summary.emplace().open(options.summaryPath, summaryLayoutOf(options), options.inputPaths.size());
    if (!failed.empty()) {
      messages.show(failed);
      return {1, {}};
    }
  }
  const auto job = [&](std::size_t i, FileReport& report) {
    const std::string& input = options.inputPaths[i];
    if (!summary) return runInFolder(options, input, report, nullptr);
    SummaryFigures figures;
    figures.peaks = static_cast<std::size_t>(options.summaryPeaks());
    int status = 1;
    // The row is never missing: a job that throws still reports its input as failed.
    try {
      status = runInFolder(options, input, report, &figures);
    } catch (const std::bad_alloc&) {
      summary->finished(i, failedRow(input, {std::string(messages::kCouldNotAllocate)}));
      throw;
    } catch (...) {
      summary->finished(i, failedRow(input, {"could not be computed: an unexpected failure"}));
      throw;
    }
    SummaryRow row = status == 0 ? std::move(figures.row) : failedRow(input, report.messages);
    row.input = input;
    summary->finished(i, std::move(row));
    return status;
  };
  int status = runEachFile(options.inputPaths, job, messages, [&](std::string_view table) {
    if (tablesOpen) tables.write(table);
  });
  if (tablesOpen && tables.commit() != OutputFile::Status::ok) {
    messages.show(messages::couldNotWrite("-"));
    status = 1;
  }
  if (summary) {
    if (std::string failed = summary->commit(); !failed.empty()) {
      messages.show(failed);
      status = 1;
    }
  }
  return {status, {}};
}

}  // namespace

AnalysisModeResult runAnalysisMode(const Options& options, MessageSink& messages) {
  if (!options.outputDir.empty()) return runManyFiles(options, messages);
  // Without an OUTPUT the parser chose standard output, or no analysis file beside a
  // peaks table.
  if (!options.summaryPath.empty()) {
    const std::vector<std::string> outputs = {options.fields.outputPath, options.plotPath};
    if (std::string refused = summaryNameRefusal(options, {options.fields.inputPath}, outputs); !refused.empty()) {
      return {2, std::move(refused)};
    }
    return {runOneWithSummary(options, messages), {}};
  }
  return {runOne(options, options.fields.inputPath, options.fields.outputPath, messages), {}};
}

}  // namespace tavelo
