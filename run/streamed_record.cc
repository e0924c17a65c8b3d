#include "run/streamed_record.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "input/table_stream.h"
#include "input/text_source.h"
#include "run/streamed_reading.h"

namespace tavelo {
namespace {

// Large enough that a block's parts keep every thread busy and a read costs little beside
// their parsing, small beside the record.
constexpr std::size_t kRecordBlock = std::size_t{4} << 20;

// The values a text of `bytes` bytes holds when it goes on as its first `readBytes` did
// with `values` values, and an eighth more: the room reserved is only address space
// until the values fill it.
std::size_t expectedValues(std::uint64_t bytes, std::size_t readBytes, std::size_t values) {
  if (readBytes == 0 || bytes <= readBytes) return values;
  const double perByte = double(values) / double(readBytes);
  const double expected = double(bytes) * perByte * 1.125 + 1024.0;
  return expected < 1e15 ? static_cast<std::size_t>(expected) : values;
}

}  // namespace

bool readsRecordStreamed(const AnalysisRequest& request) {
  if (request.legacyReading || request.reading.timeColumn.chosen() || request.severalChannels()) return false;
  return (request.output == RunOutput::analysis && !request.welch) || request.output == RunOutput::accurate;
}

StepResult readRecordStreamed(const AnalysisRequest& request, AnalysisInput& input, InputFile& opened) {
  TextSource file;
  if (StepResult refused = openText(request.inputPath, opened, file); !refused.ok()) return refused;
  std::vector<double> record;
  std::vector<double> taken;
  bool reserved = false;
  std::uint64_t reads = 0;
  TableStream stream(request.reading);
  const auto feed = [&] {
    stream.take(taken);
    ++reads;
    try {
      if (!reserved && !taken.empty()) {
        // The first values tell how many the whole text holds (every read but the last
        // fills the block); a room that cannot be had leaves the record to grow as it
        // goes.
        reserved = true;
        const std::uint64_t size = file.sizeHint();
        const std::uint64_t read = reads * kRecordBlock;
        const std::size_t readBytes = static_cast<std::size_t>(size < read ? size : read);
        try {
          record.reserve(expectedValues(size, readBytes, taken.size()));
        } catch (const std::bad_alloc&) {
        }
      }
      record.insert(record.end(), taken.begin(), taken.end());
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  if (StepResult failed = readStreamed(file, request.inputPath, stream, kRecordBlock, feed); !failed.ok()) {
    return failed;
  }
  try {
    input.table = stream.table();
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  input.table.samples = std::move(record);
  input.frequency = request.frequency;
  if (request.frequencyFromPreamble) {
    if (!(input.table.preambleFrequency > 0.0)) return preambleFrequencyFailure();
    input.frequency = input.table.preambleFrequency;
  }
  if (!(input.frequency > 0.0) || !std::isfinite(input.frequency)) return frequencyFailure(request);
  return {};
}

}  // namespace tavelo
