#include "input/column_block.h"

#include <string_view>
#include <utility>

#include "base/number_syntax.h"
#include "base/text_rules.h"
#include "input/header_line.h"

namespace tavelo {
namespace {

// Bytes that must lie ahead of a line start for the quick look at the line: any line the
// look accepts ends within them.
constexpr std::size_t kQuickWindow = 64;

// The common data line, such as "-0.123456\n" or "1 2 0.5\r\n": short, no NUL, not a
// header line, and the selected field is the last one and a short decimal (see
// readShortDecimal). Then `value` is its value and true is returned with `length`, the
// bytes of the line with its line feed. False leaves both alone, and the line is taken
// the long way. `start` must have kQuickWindow bytes readable.
bool readQuickLine(const char* start, int column, float& value, std::size_t& length) {
  if (start[1] == ':') return false;  // a header line, or a line with a colon there
  const char* q = start;
  const char* const window = start + kQuickWindow;
  for (int field = 1;; ++field) {
    while (q < window && isDataSeparator(*q)) ++q;
    if (q == window || *q == '\n' || *q == '\r' || *q == '\0') return false;
    if (field == column) break;
    while (q < window && !isDataSeparator(*q)) {
      if (*q == '\n' || *q == '\0') return false;
      ++q;
    }
  }
  float number;
  q = readShortDecimal(q, window, number);
  if (q == nullptr) return false;
  // One carriage return before the line feed is not part of the line.
  if (q + 1 < window && *q == '\r') ++q;
  if (q == window || *q != '\n') return false;  // more of the field or more fields, or a NUL
  value = number;
  length = static_cast<std::size_t>(q - start) + 1;
  return true;
}

void parseInto(const char* text, std::size_t size, bool endOfFile, int column, ColumnBlock& block) {
  float value = 0.0f;
  bool valueSeen = false;  // a number was read in this stretch
  std::size_t p = 0;
  while (p < size) {
    // Step 0: most lines are taken in one short look.
    std::size_t quickLength;
    if (column >= 1 && size - p >= kQuickWindow && readQuickLine(text + p, column, value, quickLength)) {
      valueSeen = true;
      block.values.push_back(value);
      p += quickLength;
      continue;
    }

    // Step 1: one read of the line rules. A NUL ends the text of the line; header lines
    // are never data.
    const LineStep step = findNextLine(text + p, size - p, endOfFile);
    if (step.kind == LineStep::Kind::endOfText) p = size;  // an unfinished last line is dropped
    if (step.kind != LineStep::Kind::line) break;
    const std::string_view line = lineText(text + p, step.length);
    p += step.next;
    if (isHeaderLine(line)) continue;
    if (column < 1) continue;  // no field is ever selected

    // Step 2: fields up to the selected one, as splitFields finds them.
    const char* q = line.data();
    const char* const lineEnd = line.data() + line.size();
    const char* field = nullptr;
    const char* fieldEnd = nullptr;
    int fields = 0;
    for (;;) {
      while (q < lineEnd && isDataSeparator(*q)) ++q;
      if (q == lineEnd) break;
      const char* first = q;
      while (q < lineEnd && !isDataSeparator(*q)) ++q;
      if (++fields == column) {
        field = first;
        fieldEnd = q;
        break;
      }
    }
    if (fields == 0) continue;
    if (field == nullptr) {
      block.columnError = true;
      break;
    }

    // Step 3: the sample.
    if (readShortDecimal(field, fieldEnd, value) != nullptr || readFloat(field, fieldEnd, value).found) {
      valueSeen = true;
    } else if (!valueSeen) {
      ++block.leadingRepeats;
    }
    block.values.push_back(value);
  }
  block.end = p;
}

}  // namespace

void parseColumnBlock(const char* text, std::size_t size, bool endOfFile, int column, ColumnBlock& block) {
  // The work is done on a local block: blocks of other stretches lie next to this one,
  // and a store to its fields on every line would pass their cache line between threads.
  ColumnBlock local;
  local.values = std::move(block.values);
  local.values.clear();
  local.values.reserve(size / 8);
  parseInto(text, size, endOfFile, column, local);
  block = std::move(local);
}

}  // namespace tavelo
