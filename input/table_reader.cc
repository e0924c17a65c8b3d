/*
 * Reads a table's text on one thread or in parts on several. Each reader first checks the options
 * and encoding, then lets a TableReading skip the preamble and take the lines. The parallel path
 * settles the columns on the first data line before it divides the rest. A std::bad_alloc during
 * the reading becomes an error result.
 */
#include "input/table_reader.h"

#include <algorithm>
#include <new>

#include "base/parallel_for.h"
#include "input/table_fields.h"
#include "input/table_reading.h"

namespace tavelo {

namespace {

// Below this many bytes after the first data line, the parts would cost more than they
// save.
constexpr std::size_t kParallelFrom = std::size_t{1} << 20;
constexpr std::size_t kSmallestPart = std::size_t{256} << 10;

// Checks the options and the encoding, finds the rules and the text that is read;
// false with `result.error` set when the text cannot be read.
bool prepare(std::string_view& text, const TableOptions& options, FieldRules& rules, TableResult& result) {
  if (!prepareTableOptions(options, rules, result.error)) return false;
  // Looks at the start of the text as it came, before textToRead narrows the caller's view; substr
  // clamps when the text is shorter than the sample.
  if (std::optional<TableError> problem = utf16Problem(text.substr(0, kEncodingSample))) {
    result.error = std::move(*problem);
    return false;
  }
  text = textToRead(text);
  return true;
}

// Starts from a fresh result, so a partly filled table is dropped rather than returned.
TableResult noMemory() {
  TableResult result;
  result.error = noMemoryError();
  return result;
}

TableResult readSerially(std::string_view text, const TableOptions& options, bool plain) {
  TableResult result;
  FieldRules rules;
  if (!prepare(text, options, rules, result)) return result;
  try {
    TableReading reading(options, rules, result.table, false, plain);
    reading.skipPreamble(*reading.preambleOf(text, true));
    reading.readLines(text, false);
    if (reading.failed()) result.error = reading.error(0);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return result;
}

std::string_view entry(const std::vector<std::string>& texts, int column) {
  // Column 0, the mark for no time column, gives an empty view. Testing below 1 first keeps a
  // negative number from wrapping in the cast.
  if (column < 1 || static_cast<std::size_t>(column) > texts.size()) return {};
  return texts[static_cast<std::size_t>(column) - 1];
}

}  // namespace

// Element i is the column whose values channelSamples gives for the same i.
std::vector<int> channelColumns(const Table& table) {
  std::vector<int> columns;
  columns.reserve(table.channelCount());
  columns.push_back(table.column);
  columns.insert(columns.end(), table.moreColumns.begin(), table.moreColumns.end());
  return columns;
}

// The span borrows from the table, so it lasts only while those vectors live and do not
// reallocate.
std::span<const double> channelSamples(const Table& table, std::size_t i) {
  if (i == 0) return table.samples;
  if (i - 1 < table.moreSamples.size()) return table.moreSamples[i - 1];
  return {};
}

std::string_view columnName(const Table& table, int column) { return entry(table.names, column); }
std::string_view columnUnit(const Table& table, int column) { return entry(table.units, column); }

TableResult readTableSerial(std::string_view text, const TableOptions& options) {
  return readSerially(text, options, false);
}

TableResult readTablePlain(std::string_view text, const TableOptions& options) {
  return readSerially(text, options, true);
}

TableResult readTable(std::string_view text, const TableOptions& options, std::size_t partBytes) {
  TableResult result;
  FieldRules rules;
  if (!prepare(text, options, rules, result)) return result;
  try {
    // The header, the names row and the first data line, where the columns are settled.
    TableReading head(options, rules, result.table);
    head.skipPreamble(*head.preambleOf(text, true));
    const std::string_view rest = text.substr(head.readLines(text, true));
    if (head.failed()) {
      result.error = head.error(0);
      return result;
    }
    const int workers = workerCount();
    // A nonzero partBytes forces the parts even with one worker, unless nothing is left to read.
    if (rest.empty() || (partBytes == 0 && (rest.size() < kParallelFrom || workers == 1))) {
      // The same reading goes on, so the columns settled above still hold.
      head.readLines(rest, false);
      if (head.failed()) result.error = head.error(0);
      return result;
    }

    // Aims at four parts per worker, but not below the smallest size: 4 MiB on 8 workers would be
    // 128 KiB each and is raised to 256 KiB. A given partBytes skips that floor.
    const std::size_t step =
        partBytes > 0 ? partBytes : std::max(rest.size() / (static_cast<std::size_t>(workers) * 4), kSmallestPart);
    readInParts(rest, options, rules, head, result.table, step, result.error);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return result;
}

}  // namespace tavelo
