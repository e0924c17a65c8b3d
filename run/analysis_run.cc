#include "run/analysis_run.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "input/frequency_from_column.h"
#include "input/input_file.h"
#include "input/table_stream.h"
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

// The size of each read of a streamed input: large enough that a read costs nothing
// beside the parsing of it, small beside any memory limit.
constexpr std::size_t kStreamBlock = std::size_t{4} << 20;

// Welch's estimate of a long record, read in blocks and fed to the estimate as it is read:
// neither the text nor the column is ever held whole. The result, the header and the
// messages are those of reading the whole input first. It needs the sampling frequency
// before the first sample, so a frequency from a time column takes the whole-input path.
struct StreamedWelch {
  Table header;  // the title, names, units and column; no values
  std::optional<SpectralOutcome> outcome;
  std::string error;
};

StreamedWelch streamWelch(const AnalysisRequest& request) {
  StreamedWelch result;
  InputFile file;
  switch (file.open(request.inputPath, true)) {
    case InputFile::Status::ok: break;
    case InputFile::Status::noMemory: result.error = std::string(messages::kCouldNotAllocate); return result;
    case InputFile::Status::notOpened: result.error = messages::couldNotOpen(request.inputPath); return result;
  }
  SpectralOptions options = request.spectral;
  options.samplingFrequency = request.frequency;
  const bool frequencyOk = request.frequency > 0.0 && std::isfinite(request.frequency);
  // Options the estimate refuses are reported after the reading, as the whole-input path
  // reports them; the text is still read for its own failures.
  const std::optional<std::string> refused = WelchStream::check(options);
  std::unique_ptr<WelchStream> welchStream;
  std::unique_ptr<char[]> block;
  std::vector<double> samples;
  try {
    if (!refused) welchStream = std::make_unique<WelchStream>(options);
    block = std::make_unique<char[]>(kStreamBlock);
  } catch (const std::bad_alloc&) {
    result.error = std::string(messages::kCouldNotAllocate);
    return result;
  }
  TableStream stream(request.reading);
  const auto feed = [&] {
    stream.take(samples);
    if (welchStream) welchStream->push(samples.data(), samples.size());
  };
  while (!stream.failed()) {
    const std::size_t got = file.read(block.get(), kStreamBlock);
    if (got == 0) break;
    stream.push(std::string_view(block.get(), got));
    feed();
  }
  // A failed read is no end of the text: the whole-input path cannot open such a file.
  if (file.readFailed()) {
    result.error = messages::couldNotOpen(request.inputPath);
    return result;
  }
  if (!stream.failed()) {
    stream.finish();
    feed();
  }
  if (stream.failed()) {
    const TableError& error = stream.error();
    result.error = error.kind == TableError::Kind::kNoMemory ? std::string(messages::kCouldNotAllocate) : error.message;
    return result;
  }
  if (!frequencyOk) {
    result.error = std::string(messages::kFrequencyError);
    return result;
  }
  result.header = stream.table();
  result.header.samples.clear();
  if (refused) {
    result.outcome = SpectralOutcome{std::nullopt, *refused, false};
  } else {
    result.outcome = welchStream->finish();
  }
  return result;
}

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
  // Welch's method needs only the current segments: a long record streams through it.
  const bool streamed = request.welch && !request.reading.timeColumn.chosen();
  AnalysisInputResult read;
  StreamedWelch streamedWelch;
  SpectralOutcome outcome;
  if (streamed) {
    streamedWelch = streamWelch(request);
    if (!streamedWelch.error.empty()) return fail(streamedWelch.error);
    outcome = std::move(*streamedWelch.outcome);
  } else {
    read = readAnalysisInput(request);
    if (!read.error.empty()) return fail(read.error);
    SpectralOptions options = request.spectral;
    options.samplingFrequency = read.input.frequency;
    const Table& whole = read.input.table;
    outcome = request.welch ? welch(whole.samples.data(), whole.samples.size(), options)
                            : periodogram(whole.samples.data(), whole.samples.size(), options);
  }
  const Table& table = streamed ? streamedWelch.header : read.input.table;
  if (!outcome.result) return fail(outcome.noMemory ? std::string(messages::kCouldNotAllocate) : outcome.error);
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
