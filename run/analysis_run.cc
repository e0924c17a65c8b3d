#include "run/analysis_run.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "input/frequency_from_column.h"
#include "input/whole_file.h"
#include "output/output_file.h"
#include "run/messages.h"
#include "spectrum/peaks.h"

namespace tavelo {
namespace {

// The column's name and unit from the table's header, empty where it has none.
std::string fieldOf(const std::vector<std::string>& fields, int column) {
  return column >= 1 && static_cast<std::size_t>(column) <= fields.size() ? fields[static_cast<std::size_t>(column - 1)]
                                                                          : std::string();
}

// Writes `text` pieces to the output file or standard output and puts it in place.
class AnalysisOutput {
 public:
  // The failure's message, or empty when the target was opened.
  std::string open(const std::string& path) {
    path_ = path;
    const OutputFile::Status status = path == "-" ? file_.openStandardOutput() : file_.open(path);
    if (status == OutputFile::Status::ok) return {};
    return status == OutputFile::Status::openFailed ? messages::couldNotOpen(path) : messages::couldNotWrite(path);
  }
  bool write(std::string_view text) { return file_.write(text) == OutputFile::Status::ok; }
  std::string commit() {
    return file_.commit() == OutputFile::Status::ok ? std::string() : messages::couldNotWrite(path_);
  }
  const std::string& path() const { return path_; }

 private:
  OutputFile file_;
  std::string path_;
};

}  // namespace

AnalysisInputResult readAnalysisInput(const AnalysisRequest& request) {
  AnalysisInputResult result;
  const WholeFile whole = request.inputPath == "-" ? readStandardInput() : readWholeFile(request.inputPath);
  switch (whole.status) {
    case WholeFile::Status::kRead: break;
    case WholeFile::Status::kNoMemory: result.error = std::string(messages::kCouldNotAllocate); return result;
    case WholeFile::Status::kNotOpened:
    case WholeFile::Status::kReadError: result.error = messages::couldNotOpen(request.inputPath); return result;
  }
  TableResult read = readTable(whole.bytes, request.reading);
  if (!read.ok()) {
    result.error =
        read.error.kind == TableError::Kind::kNoMemory ? std::string(messages::kCouldNotAllocate) : read.error.message;
    return result;
  }
  result.input.table = std::move(read.table);
  result.input.frequency = request.frequency;
  if (request.reading.timeColumn.chosen()) {
    const ColumnFrequency fromTimes = frequencyFromColumn(result.input.table.times, result.input.table.timeColumn);
    if (!fromTimes.error.empty()) {
      result.error = fromTimes.error;
      return result;
    }
    result.input.frequency = fromTimes.frequency;
  }
  if (!(result.input.frequency > 0.0) || !std::isfinite(result.input.frequency)) {
    result.error = std::string(messages::kFrequencyError);
  }
  return result;
}

int runAnalysis(const AnalysisRequest& request, MessageSink& messages) {
  const auto fail = [&](const std::string& message) {
    messages.show(message);
    return 1;
  };
  const AnalysisInputResult read = readAnalysisInput(request);
  if (!read.error.empty()) return fail(read.error);
  const Table& table = read.input.table;

  SpectralOptions options = request.spectral;
  options.samplingFrequency = read.input.frequency;
  const SpectralOutcome outcome = request.welch ? welch(table.samples.data(), table.samples.size(), options)
                                                : periodogram(table.samples.data(), table.samples.size(), options);
  if (!outcome.result) return fail(outcome.error);
  const SpectralResult& result = *outcome.result;

  AnalysisSource source;
  source.inputPath = request.inputPath;
  source.column = table.column;
  source.columnName = fieldOf(table.names, table.column);
  source.unit = fieldOf(table.units, table.column);
  source.title = table.title;

  // The file is complete and in place before the peaks are shown.
  if (!request.outputPath.empty()) {
    AnalysisOutput output;
    if (std::string refused = output.open(request.outputPath); !refused.empty()) return fail(refused);
    if (!writeAnalysis(source, result, request.format, [&](std::string_view text) { return output.write(text); })) {
      return fail(messages::couldNotWrite(output.path()));
    }
    if (std::string failed = output.commit(); !failed.empty()) return fail(failed);
  }
  if (request.picture) {
    if (std::string failed = request.picture(result, source); !failed.empty()) return fail(failed);
  }
  if (request.peaks > 0) {
    AnalysisOutput output;
    if (std::string refused = output.open("-"); !refused.empty()) return fail(refused);
    output.write(formatPeaks(findPeaks(result, request.peaks), result.scaling, source.unit));
    if (std::string failed = output.commit(); !failed.empty()) return fail(failed);
  }
  return 0;
}

}  // namespace tavelo
