/*
 * Drives a text through a table stream block by block, with a read-ahead thread supplying blocks
 * while the caller's callback drains what the stream has taken in. The source must have been
 * opened, by openText here, before the loop starts. The frequency pass runs the same loop with a
 * callback that adds each block's times to a running spacing, and asks for the result only once
 * the loop has ended without failure.
 */
#include "run/streamed_reading.h"

#include <new>
#include <optional>
#include <string_view>

#include "input/frequency_from_column.h"
#include "input/text_read_ahead.h"
#include "run/analysis_run.h"

namespace tavelo {
namespace {

// The blocks of the first pass over a text for its time column.
constexpr std::size_t kFrequencyBlock = std::size_t{8} << 20;

}  // namespace

StepResult openText(const std::string& path, InputFile& opened, TextSource& file) {
  const TextProblem problem = opened.isOpen() ? file.open(opened, path) : file.open(path);
  return textFailure(problem, path);
}

StepResult readStreamed(TextSource& file, const std::string& path, TableStream& stream, std::size_t blockSize,
                        const std::function<bool()>& feed) {
  bool fed = true;
  {
    std::optional<TextReadAhead> blocks;
    try {
      blocks.emplace(file, blockSize);
    } catch (const std::bad_alloc&) {
      return StepResult(Failure::noMemory);
    }
    while (!stream.failed() && fed) {
      const std::string_view block = blocks->next();
      // An empty block ends the loop for a failed read as well as for the end of the text;
      // file.failed() below tells the two apart.
      if (block.empty()) break;
      stream.push(block);
      fed = feed();
    }
    // The reading thread ends here, before the source's state is looked at.
  }
  if (!fed) return StepResult(Failure::noMemory);
  // The text's failure goes before the table's, even if the stream had failed too.
  if (file.failed()) return textFailure(file.problem(), path);
  if (!stream.failed()) {
    stream.finish();
    if (!feed()) return StepResult(Failure::noMemory);
  }
  if (stream.failed()) return tableFailure(stream.error());
  return {};
}

StepResult streamedColumnFrequency(const std::string& path, const TableOptions& reading, double& frequency) {
  TextSource file;
  InputFile none;
  // `none` is never opened, so openText goes by the path.
  if (StepResult refused = openText(path, none, file); !refused.ok()) return refused;
  TableStream stream(reading);
  ColumnSpacing spacing;
  const auto feed = [&] {
    try {
      spacing.add(stream.takeViews().times);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  if (StepResult failed = readStreamed(file, path, stream, kFrequencyBlock, feed); !failed.ok()) return failed;
  const ColumnFrequency fromTimes = spacing.result(stream.table());
  if (!fromTimes.error.empty()) return StepResult::describedBy(fromTimes.error);
  frequency = fromTimes.frequency;
  return {};
}

}  // namespace tavelo
