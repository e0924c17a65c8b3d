// The analysis reader on a text of any content with any options (several channels too):
// reading in parts of any size, and reading every line by the general path alone, must
// give exactly the serial reading's table or failure; a table holds one finite value per
// data line in each channel (and per line in the time column), no column twice; a
// failure's line lies in the text.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/table_options.h"
#include "input/table_reader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool same(const tavelo::TableResult& a, const tavelo::TableResult& b) {
  return a.error.kind == b.error.kind && a.error.line == b.error.line && a.error.message == b.error.message &&
         a.table.samples == b.table.samples && a.table.times == b.table.times &&
         a.table.moreColumns == b.table.moreColumns && a.table.moreSamples == b.table.moreSamples &&
         a.table.dataLines == b.table.dataLines && a.table.names == b.table.names && a.table.units == b.table.units &&
         a.table.title == b.table.title && a.table.column == b.table.column &&
         a.table.preambleLines == b.table.preambleLines && a.table.preambleFrequency == b.table.preambleFrequency;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const tavelo::TableOptions options = tavelo::fuzz::fuzzedTableOptions(input);
  const std::size_t part = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const tavelo::TableResult serial = tavelo::readTableSerial(text, options);
  require(same(tavelo::readTable(text, options, part), serial));
  require(same(tavelo::readTablePlain(text, options), serial));
  if (serial.ok()) {
    require(serial.table.samples.size() == serial.table.dataLines);
    require(serial.table.moreSamples.size() == serial.table.moreColumns.size());
    for (const std::vector<double>& values : serial.table.moreSamples) {
      require(values.size() == serial.table.dataLines);
      require(std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }));
    }
    // No column read twice, nor a channel that is the time column.
    std::vector<int> columns = tavelo::channelColumns(serial.table);
    if (serial.table.timeColumn > 0) columns.push_back(serial.table.timeColumn);
    std::sort(columns.begin(), columns.end());
    require(std::adjacent_find(columns.begin(), columns.end()) == columns.end());
    require(serial.table.times.size() == (serial.table.timeColumn > 0 ? serial.table.dataLines : 0));
    require(std::all_of(serial.table.samples.begin(), serial.table.samples.end(),
                        [](double v) { return std::isfinite(v); }));
  } else if (serial.error.line > 0) {
    const auto lineEnds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                   std::count(text.begin(), text.end(), '\r'));
    require(serial.error.line <= lineEnds + 1);
  }
  return 0;
}
