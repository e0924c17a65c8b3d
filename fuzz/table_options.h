#pragma once

// The analysis reader's options drawn from a fuzzer's bytes: a column by number or name,
// sometimes further channels (by number or name) or every column, a time column, each
// missing-value rule, the decimal comma, the separator sets that
// change how fields are cut (one of them a two-byte character) and a forced preamble.

#include <cstddef>
#include <iterator>
#include <utility>

#include <fuzzer/FuzzedDataProvider.h>

#include "input/table_reader.h"

namespace tavelo::fuzz {

inline TableOptions fuzzedTableOptions(FuzzedDataProvider& input) {
  TableOptions options;
  options.column.number = input.ConsumeIntegralInRange(0, 5);
  if (options.column.number == 0) options.column.name = input.ConsumeRandomLengthString(8);
  // Now and then further channels, which may repeat a column, or every column.
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 3:
    case 4:
      for (int k = input.ConsumeIntegralInRange(1, 3); k > 0; --k) {
        ColumnChoice more{input.ConsumeIntegralInRange(0, 5), {}};
        if (more.number == 0) more.name = input.ConsumeRandomLengthString(8);
        options.moreColumns.push_back(std::move(more));
      }
      break;
    case 5: options.column = {}, options.allColumns = true; break;
    default: break;
  }
  options.timeColumn.number = input.ConsumeIntegralInRange(0, 3);
  options.missing = static_cast<MissingRule>(input.ConsumeIntegralInRange(0, 2));
  options.decimalComma = input.ConsumeBool();
  static const char* const kSeparators[] = {"", "", ";", "\t", " ;", ",\t", "|", "\xC2\xA7", "\xC2\xA7 "};
  options.separators = kSeparators[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kSeparators) - 1)];
  // Now and then a preamble of a forced length.
  if (const int skip = input.ConsumeIntegralInRange(0, 7); skip < 4) options.skip = static_cast<std::size_t>(skip);
  return options;
}

}  // namespace tavelo::fuzz
