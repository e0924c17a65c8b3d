#include "input/table_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <span>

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
  if (std::optional<TableError> problem = utf16Problem(text.substr(0, kEncodingSample))) {
    result.error = std::move(*problem);
    return false;
  }
  text = textToRead(text);
  return true;
}

TableResult noMemory() {
  TableResult result;
  result.error = noMemoryError();
  return result;
}

struct Part {
  Table table;
  std::unique_ptr<TableReading> reading;
};

// Cuts `text` after line feeds into parts of about `step` bytes: every part begins where
// a line begins.
std::vector<std::string_view> cutIntoParts(std::string_view text, std::size_t step) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t want = from + step;
    std::size_t to = text.size();
    if (want < text.size()) {
      const void* lf = std::memchr(text.data() + want - 1, '\n', text.size() - (want - 1));
      if (lf != nullptr) to = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    parts.push_back(text.substr(from, to - from));
    from = to;
  }
  return parts;
}

// Appends the values of the parts to `all`, in order, the stand-ins at the start of each
// part taking the last value before it. `values` and `stand` give a part's values and
// its stand-ins.
template <typename Values, typename Stand>
void join(std::vector<double>& all, std::span<const Part> parts, Values values, Stand stand) {
  std::vector<std::size_t> offsets;
  std::vector<double> before;
  std::size_t total = all.size();
  double last = all.empty() ? 0.0 : all.back();
  for (const Part& part : parts) {
    const std::vector<double>& taken = values(part);
    offsets.push_back(total);
    before.push_back(last);
    total += taken.size();
    if (taken.size() > stand(part)) last = taken.back();
  }
  all.resize(total);
  parallelFor(static_cast<int>(parts.size()), [&](int i) {
    const auto k = static_cast<std::size_t>(i);
    const std::vector<double>& taken = values(parts[k]);
    const std::size_t stands = stand(parts[k]);
    double* into = all.data() + offsets[k];
    for (std::size_t j = 0; j < taken.size(); ++j) into[j] = j < stands ? before[k] : taken[j];
  });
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
  if (column < 1 || static_cast<std::size_t>(column) > texts.size()) return {};
  return texts[static_cast<std::size_t>(column) - 1];
}

}  // namespace

std::vector<int> channelColumns(const Table& table) {
  std::vector<int> columns;
  columns.reserve(table.channelCount());
  columns.push_back(table.column);
  columns.insert(columns.end(), table.moreColumns.begin(), table.moreColumns.end());
  return columns;
}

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
    if (rest.empty() || (partBytes == 0 && (rest.size() < kParallelFrom || workers == 1))) {
      head.readLines(rest, false);
      if (head.failed()) result.error = head.error(0);
      return result;
    }

    const std::size_t step =
        partBytes > 0 ? partBytes : std::max(rest.size() / (static_cast<std::size_t>(workers) * 4), kSmallestPart);
    const std::vector<std::string_view> pieces = cutIntoParts(rest, step);
    std::vector<Part> parts(pieces.size());
    std::atomic<bool> outOfMemory{false};
    parallelFor(static_cast<int>(parts.size()), [&](int i) {
      Part& part = parts[static_cast<std::size_t>(i)];
      try {
        part.table.column = result.table.column;
        part.table.timeColumn = result.table.timeColumn;
        part.table.moreColumns = result.table.moreColumns;
        part.table.moreSamples.resize(result.table.moreColumns.size());
        part.reading = std::make_unique<TableReading>(options, rules, part.table, true);
        part.reading->continueFrom(head);
        part.reading->readLines(pieces[static_cast<std::size_t>(i)], false);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    });
    if (outOfMemory) return noMemory();

    // The first part that failed ends the join, as the serial reading ends there.
    std::size_t joined = 0;
    std::size_t lines = head.lines();
    for (; joined < parts.size(); ++joined) {
      if (parts[joined].reading->failed()) {
        result.error = parts[joined].reading->error(lines);
        ++joined;
        break;
      }
      lines += parts[joined].reading->lines();
    }
    const std::span<const Part> taken(parts.data(), joined);
    Table& table = result.table;
    for (std::size_t c = 0; c < table.channelCount(); ++c) {
      join(
          c == 0 ? table.samples : table.moreSamples[c - 1], taken,
          [c](const Part& part) -> const std::vector<double>& {
            return c == 0 ? part.table.samples : part.table.moreSamples[c - 1];
          },
          [c](const Part& part) { return part.reading->leadingSamples(c); });
    }
    if (table.timeColumn > 0) {
      join(
          table.times, taken, [](const Part& part) -> const std::vector<double>& { return part.table.times; },
          [](const Part& part) { return part.reading->leadingTimes(); });
    }
    for (const Part& part : taken)
      result.table.timeDecimals = std::max(result.table.timeDecimals, part.table.timeDecimals);
    result.table.dataLines = result.table.samples.size();
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return result;
}

}  // namespace tavelo
