// TableStream on a text of any content with any options (several channels too), pushed
// in blocks of random sizes (down to one byte, so that every line end, byte-order mark,
// UTF-16 start, Ctrl-Z and two-byte separator falls on a block's edge), sometimes each
// block read in parts, the values taken after random pushes: it must give exactly the
// whole-text serial reading's header, values and failure, with the same line.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/table_options.h"
#include "input/table_reader.h"
#include "input/table_stream.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const tavelo::TableOptions options = tavelo::fuzz::fuzzedTableOptions(input);
  std::vector<std::size_t> blocks(1 + input.ConsumeIntegralInRange<std::size_t>(0, 7));
  for (std::size_t& block : blocks) block = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::uint32_t takes = input.ConsumeIntegral<std::uint32_t>();  // which pushes take the values
  // Now and then every block after the first data line is read in parts of this size.
  const std::size_t partBytes = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::size_t>(1, 64) : 0;
  const std::string text = input.ConsumeRemainingBytesAsString();

  tavelo::TableStream stream(options, partBytes);
  std::vector<double> samples;
  std::vector<double> times;
  std::vector<double> chunk;
  std::vector<double> chunkTimes;
  std::vector<std::vector<double>> more;
  std::vector<std::vector<double>> chunkMore;
  const auto take = [&] {
    stream.take(chunk, &chunkTimes, &chunkMore);
    samples.insert(samples.end(), chunk.begin(), chunk.end());
    times.insert(times.end(), chunkTimes.begin(), chunkTimes.end());
    more.resize(chunkMore.size());
    for (std::size_t i = 0; i < chunkMore.size(); ++i)
      more[i].insert(more[i].end(), chunkMore[i].begin(), chunkMore[i].end());
  };
  std::size_t at = 0;
  for (std::size_t k = 0; at < text.size() && !stream.failed(); ++k) {
    const std::size_t length = std::min(blocks[k % blocks.size()], text.size() - at);
    stream.push(std::string_view(text).substr(at, length));
    at += length;
    if ((takes >> (k % 32)) & 1) take();
  }
  if (!stream.failed()) stream.finish();
  take();

  const tavelo::TableResult serial = tavelo::readTableSerial(text, options);
  const tavelo::TableError& error = stream.error();
  require(error.kind == serial.error.kind && error.line == serial.error.line && error.message == serial.error.message);
  const tavelo::Table& table = stream.table();
  require(samples == serial.table.samples && times == serial.table.times);
  require(more == serial.table.moreSamples && table.moreColumns == serial.table.moreColumns);
  require(table.dataLines == serial.table.dataLines && table.column == serial.table.column &&
          table.timeColumn == serial.table.timeColumn && table.timeDecimals == serial.table.timeDecimals);
  require(table.title == serial.table.title && table.titleSeen == serial.table.titleSeen &&
          table.names == serial.table.names && table.units == serial.table.units);
  require(table.preambleLines == serial.table.preambleLines &&
          table.preambleFrequency == serial.table.preambleFrequency);
  return 0;
}
