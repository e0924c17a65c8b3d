#pragma once

// The analysis reader's options drawn from a fuzzer's bytes: a column by number or name,
// a time column, each missing-value rule, the decimal comma, the separator sets that
// change how fields are cut (one of them a two-byte character) and a forced preamble.

#include <cstddef>
#include <iterator>

#include <fuzzer/FuzzedDataProvider.h>

#include "input/table_reader.h"

namespace tavelo::fuzz {

inline TableOptions fuzzedTableOptions(FuzzedDataProvider& input) {
  TableOptions options;
  options.column.number = input.ConsumeIntegralInRange(0, 5);
  if (options.column.number == 0) options.column.name = input.ConsumeRandomLengthString(8);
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
