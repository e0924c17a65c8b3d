#include "input/column_block.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "input/header_line.h"
#include "input/line_reader.h"
#include "input/number_syntax.h"

namespace tavelo {
namespace {

constexpr bool isSeparator(char c) { return c == '\t' || c == ',' || c == ' '; }

// Powers of ten that are exact in single precision.
constexpr float kExactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The common field, such as -0.123456: a sign, at most 18 digits with one point, no
// exponent. When its digits form an integer m <= 2^24 and it has k <= 10 decimals, both
// m and 10^k are exact floats and their quotient, rounded once, is the correctly rounded
// value that readFloat gives. False for anything else, which readFloat then reads.
bool readSimpleFloat(const char* p, const char* last, float& value) {
  bool negative = false;
  if (p < last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t m = 0;
  int digits = 0;
  int decimals = 0;
  for (; p < last && *p >= '0' && *p <= '9'; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
  if (p < last && *p == '.') {
    for (++p; p < last && *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals) {
      m = m * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (digits == 0 || digits > 18 || m > (std::uint64_t{1} << 24) || decimals > 10) return false;
  if (p < last && (*p == 'e' || *p == 'E')) return false;
  const float magnitude = static_cast<float>(m) / kExactPowers[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// Bytes that must lie ahead of a line start for the quick look at the line: any line the
// look accepts ends within them.
constexpr std::size_t kQuickWindow = 64;

// The common data line, such as "-0.123456\n" or "1 2 0.5\r\n": short, no NUL, not a
// header line, and the selected field is the last one and a simple number (see
// readSimpleFloat). Then `value` is its value and true is returned with `length`, the
// bytes of the line with its line feed. False leaves both alone, and the line is taken
// the long way. `start` must have kQuickWindow bytes readable.
bool readQuickLine(const char* start, int column, float& value, std::size_t& length) {
  if (start[1] == ':') return false;  // a header line, or a line with a colon there
  const char* q = start;
  const char* const window = start + kQuickWindow;
  for (int field = 1;; ++field) {
    while (q < window && isSeparator(*q)) ++q;
    if (q == window || *q == '\n' || *q == '\r' || *q == '\0') return false;
    if (field == column) break;
    while (q < window && !isSeparator(*q)) {
      if (*q == '\n' || *q == '\0') return false;
      ++q;
    }
  }
  // The field in one pass, in readSimpleFloat's form, and right after it the line end.
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  std::uint64_t m = 0;
  int digits = 0;
  int decimals = 0;
  for (; q < window && *q >= '0' && *q <= '9' && digits <= 18; ++q, ++digits) {
    m = m * 10 + static_cast<unsigned>(*q - '0');
  }
  if (q < window && *q == '.') {
    for (++q; q < window && *q >= '0' && *q <= '9' && digits <= 18; ++q, ++digits, ++decimals) {
      m = m * 10 + static_cast<unsigned>(*q - '0');
    }
  }
  if (digits == 0 || digits > 18 || m > (std::uint64_t{1} << 24) || decimals > 10) return false;
  // One carriage return before the line feed is not part of the line.
  if (q + 1 < window && *q == '\r') ++q;
  if (q == window || *q != '\n') return false;  // more of the field or more fields, or a NUL
  const float magnitude = static_cast<float>(m) / kExactPowers[decimals];
  value = negative ? -magnitude : magnitude;
  length = static_cast<std::size_t>(q - start) + 1;
  return true;
}

}  // namespace

void parseColumnBlock(const char* text, std::size_t size, bool endOfFile, int column, ColumnBlock& block) {
  constexpr std::size_t kPiece = LineReader::kMaxLineLength;
  block.values.clear();
  block.leadingRepeats = 0;
  block.columnError = false;
  block.values.reserve(size / 8);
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

    // Step 1: one read, as LineReader::next takes it.
    const char* start = text + p;
    const std::size_t span = size - p < kPiece ? size - p : kPiece;
    std::size_t length;
    std::size_t next;
    // Lines are short: a plain scan finds the line feed and the first NUL in one pass.
    std::size_t lf = 0;
    std::size_t nul = span;
    while (lf < span && start[lf] != '\n') {
      if (start[lf] == '\0' && nul == span) nul = lf;
      ++lf;
    }
    if (lf < span) {
      length = lf;
      next = p + length + 1;
      if (length > 0 && start[length - 1] == '\r') --length;
    } else if (span == kPiece) {
      length = kPiece;
      next = p + kPiece;
      if (start[kPiece - 1] == '\r') {
        if (next < size) {
          if (text[next] == '\n') {
            --length;
            ++next;
          }
        } else if (!endOfFile) {
          break;  // whether a line feed follows is not known yet
        }
      }
    } else {
      if (endOfFile) p = size;  // an unfinished last line is dropped
      break;
    }
    p = next;

    // Step 2: a NUL ends the text of the line; header lines are never data.
    if (nul < length) length = nul;
    if (isHeaderLine(std::string_view(start, length))) continue;
    if (column < 1) continue;  // no field is ever selected

    // Step 3: fields up to the selected one, as splitFields finds them.
    const char* q = start;
    const char* const lineEnd = start + length;
    const char* field = nullptr;
    const char* fieldEnd = nullptr;
    int fields = 0;
    for (;;) {
      while (q < lineEnd && isSeparator(*q)) ++q;
      if (q == lineEnd) break;
      const char* first = q;
      while (q < lineEnd && !isSeparator(*q)) ++q;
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

    // Step 4: the sample.
    if (readSimpleFloat(field, fieldEnd, value) || readFloat(field, fieldEnd, value).found) {
      valueSeen = true;
    } else if (!valueSeen) {
      ++block.leadingRepeats;
    }
    block.values.push_back(value);
  }
  block.end = p;
}

}  // namespace tavelo
