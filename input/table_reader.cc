#include "input/table_reader.h"
#include "input/table_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "input/column_name.h"
#include "input/table_fields.h"
#include "input/table_number.h"
#include "base/parallel_for.h"

namespace tavelo {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The longest stretch of a field that a message quotes.
constexpr std::size_t kQuotedMax = 60;

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isMissingMark(std::string_view text) {
  if (text.empty() || text == "NA" || text == "N/A" || text == "null" || text == "NULL") return true;
  return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' && (text[2] | 0x20) == 'n';
}

// The field as a message shows it: control characters as \xNN, a long one cut.
std::string quoteForMessage(std::string_view text) {
  std::size_t shown = text.size();
  if (shown > kQuotedMax) {
    shown = kQuotedMax;
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;  // whole UTF-8
  }
  std::string quoted(1, '"');
  for (const char c : text.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  if (shown < text.size()) quoted += "...";
  quoted += '"';
  return quoted;
}

std::string_view trimTrailing(std::string_view text) {
  while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
  return text;
}

class TableReading {
 public:
  // `table` receives what is read. A part of the text after the first data line reads
  // with `part` set: the columns are already known, and a missing value at its start that
  // takes the previous line's value is left to the join (counted in leading*()).
  // With `plain`, every data line takes the general path (the reference of the fast one).
  TableReading(const TableOptions& options, const FieldRules& rules, Table& table, bool part = false,
               bool plain = false)
      : options_(options), rules_(rules), table_(table), dataSeen_(part), part_(part), plain_(plain) {}

  // Reads the lines of `text` until its end, or a failure, or with `stopAfterData` the
  // first data line. Returns where it stopped; lines() counts the lines read. Without
  // `textEnds`, more text follows (a stream read in blocks): a column name that no line
  // has given yet may still come.
  std::size_t readLines(std::string_view text, bool stopAfterData, bool textEnds = true) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool hasCr = !text.empty() && std::memchr(p, '\r', text.size()) != nullptr;
    reserveFor(text);
    while (p < end) {
      const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lineEnd == nullptr) lineEnd = end;
      if (hasCr) {
        if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(lineEnd - p))) {
          lineEnd = static_cast<const char*>(cr);
        }
      }
      const char* next = lineEnd;
      if (next < end) next += (*next == '\r' && next + 1 < end && next[1] == '\n') ? 2 : 1;
      ++lines_;
      const bool wasData = dataSeen_;
      if (!readLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), lines_)) {
        return static_cast<std::size_t>(next - text.data());
      }
      p = next;
      if (stopAfterData && !wasData && dataSeen_) break;
    }
    if (textEnds && p == end && !dataSeen_) resolveColumns();  // a name must exist even without data
    return static_cast<std::size_t>(p - text.data());
  }

  bool failed() const { return failure_.kind != TableError::Kind::kNone; }
  std::size_t lines() const { return lines_; }
  std::size_t leadingSamples() const { return leadingSamples_; }
  std::size_t leadingTimes() const { return leadingTimes_; }

  // The failure, its line counted after `linesBefore` lines of the text.
  TableError error(std::size_t linesBefore) const {
    TableError error{failure_.kind, 0, failure_.detail};
    if (failure_.line > 0) {
      error.line = linesBefore + failure_.line;
      error.message.assign("line ").append(std::to_string(error.line)).append(": ").append(failure_.detail);
    }
    return error;
  }

 private:
  // Room for the lines the text likely holds, from the line length at its start, so the
  // values are rarely copied as they grow. Only reserved, not touched: a guess too large
  // costs no memory in use, and one that cannot be had is no error.
  void reserveFor(std::string_view text) {
    constexpr std::size_t kSample = std::size_t{64} << 10;
    const std::string_view start = text.substr(0, kSample);
    const std::size_t lines = static_cast<std::size_t>(std::count(start.begin(), start.end(), '\n')) + 1;
    const double linesPerByte = static_cast<double>(lines) / static_cast<double>(start.size() + 1);
    const auto expected = static_cast<std::size_t>(linesPerByte * static_cast<double>(text.size()) * 1.1) + 16;
    try {
      table_.samples.reserve(expected);
      if (options_.timeColumn.chosen()) table_.times.reserve(expected);
    } catch (const std::bad_alloc&) {
    }
  }

  bool readLine(std::string_view line, std::size_t lineNumber) {
    std::size_t first = 0;
    while (first < line.size() && isBlankOrTab(line[first])) ++first;
    if (first == line.size() || line[first] == '#') return true;  // blank, or a comment
    if (isHeaderLine(line)) {
      if (!dataSeen_) recordHeader(line);
      return true;
    }
    if (!dataSeen_) {
      if (!firstLineChecked_) {
        const std::optional<bool> names = isNamesRow(line);
        if (!names) return true;  // separators only
        firstLineChecked_ = true;
        if (*names) {
          table_.names = splitText(line);
          return true;
        }
      }
      dataSeen_ = true;
      if (!resolveColumns()) return false;
      if (options_.separators.empty() && !rules_.decimalComma && looksLikeDecimalComma(line)) {
        std::string detail = quoteForMessage(line);
        detail.append(
            " reads as numbers with a decimal comma; say --decimal-comma, or name the separators with "
            "--separator");
        return fail(TableError::Kind::kAmbiguous, lineNumber, std::move(detail));
      }
    }
    return readDataLine(line, lineNumber);
  }

  // A comma between two digits, blanks or tabs between fields away from any comma, and
  // every field a number when the comma is the decimal mark.
  static bool looksLikeDecimalComma(std::string_view line) {
    bool commaInNumber = false;
    bool blankBetweenFields = false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
      if (line[i] == ',' && isDigit(line[i - 1]) && isDigit(line[i + 1])) commaInNumber = true;
    }
    for (std::size_t i = 0; i < line.size();) {
      if (!isBlankOrTab(line[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && isBlankOrTab(line[j])) ++j;
      if (i > 0 && j < line.size() && line[i - 1] != ',' && line[j] != ',') blankBetweenFields = true;
      i = j;
    }
    if (!commaInNumber || !blankBetweenFields) return false;
    const FieldRules commaRules = decimalCommaFieldRules();
    FieldCursor cursor(line, commaRules);
    Field field;
    double value = 0.0;
    while (cursor.next(field)) {
      if (readTableNumber(field.text, true, value) != NumberStatus::kNumber) return false;
    }
    return true;
  }

  static bool isHeaderLine(std::string_view line) {
    if (line.size() < 2 || line[1] != ':') return false;
    return line[0] == 'T' || line[0] == 'C' || line[0] == 'U' || line[0] == 'S';
  }

  void recordHeader(std::string_view line) {
    std::string_view text = line.substr(2);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    text = trimTrailing(text);
    switch (line[0]) {
      case 'T':
        table_.title.assign(text);
        table_.titleSeen = true;
        break;
      case 'C': table_.names = splitText(text); break;
      case 'U': table_.units = splitText(text); break;
      default: break;
    }
  }

  std::vector<std::string> splitText(std::string_view text) const {
    std::vector<std::string> fields;
    FieldCursor cursor(text, rules_);
    Field field;
    while (cursor.next(field)) fields.push_back(unquote(field));
    return fields;
  }

  // Whether the first line is a names row; nullopt when it has no field with text.
  std::optional<bool> isNamesRow(std::string_view line) const {
    FieldCursor cursor(line, rules_);
    Field field;
    bool anyText = false;
    bool anyWord = false;
    double value = 0.0;
    while (cursor.next(field)) {
      if (field.text.empty()) continue;
      anyText = true;
      if (readTableNumber(field.text, rules_.decimalComma, value) != NumberStatus::kNotNumber) return false;
      if (!isMissingMark(field.text)) anyWord = true;
    }
    if (!anyText) return std::nullopt;
    return anyWord;
  }

  bool resolveColumns() {
    return resolve(options_.column, table_.column) && resolve(options_.timeColumn, table_.timeColumn);
  }

  bool resolve(const ColumnChoice& choice, int& column) {
    if (choice.name.empty()) {
      column = choice.number;
      return true;
    }
    const ColumnLookup lookup = resolveColumn(table_.names, choice.name);
    if (lookup.column > 0) {
      column = lookup.column;
      return true;
    }
    return fail(TableError::Kind::kUnknownColumn, 0, lookup.error);
  }

  // The common data line, in one pass: the fields up to the last selected one unquoted,
  // each selected one a number that a separator or the line's end follows directly.
  // False, having taken nothing, for any other line: the general path reads it.
  bool readCommonLine(std::string_view line) {
    const int column = table_.column;
    const int timeColumn = table_.timeColumn;
    const int last = std::max(column, timeColumn);
    const char* p = line.data();
    const char* const end = p + line.size();
    double value = 0.0;
    double timeValue = 0.0;
    for (int k = 1; k <= last; ++k) {
      while (p < end && rules_.kindOf(*p) == FieldRules::kSoft) ++p;
      if (p == end) return false;
      const bool selected = k == column || k == timeColumn;
      if (rules_.kindOf(*p) == FieldRules::kHard) {  // an empty field
        if (selected) return false;
        ++p;
        continue;
      }
      if (*p == '"') return false;
      if (selected) {
        double number = 0.0;
        const NumberScan scan = scanTableNumber(p, end, rules_.decimalComma, number);
        if (scan.status != NumberStatus::kNumber) return false;
        if (scan.end < end && rules_.kindOf(*scan.end) == FieldRules::kText) return false;
        if (k == column) value = number;
        if (k == timeColumn) timeValue = number;
        p = scan.end;
      } else {
        while (p < end && rules_.kindOf(*p) == FieldRules::kText) ++p;
      }
      while (p < end && rules_.kindOf(*p) == FieldRules::kSoft) ++p;
      if (p < end && rules_.kindOf(*p) == FieldRules::kHard) ++p;
    }
    table_.samples.push_back(value);
    if (timeColumn > 0) table_.times.push_back(timeValue);
    ++table_.dataLines;
    return true;
  }

  bool readDataLine(std::string_view line, std::size_t lineNumber) {
    if (!plain_ && readCommonLine(line)) return true;
    const int column = table_.column;
    const int timeColumn = table_.timeColumn;
    const int last = std::max(column, timeColumn);
    FieldCursor cursor(line, rules_);
    Field field;
    const Field* signal = nullptr;
    const Field* time = nullptr;
    Field signalField;
    Field timeField;
    for (int k = 1; k <= last && cursor.next(field); ++k) {
      if (k == column) signalField = field, signal = &signalField;
      if (k == timeColumn) timeField = field, time = &timeField;
    }

    double value = 0.0;
    const NumberStatus status = read(signal, false, value);
    double timeValue = 0.0;
    const NumberStatus timeStatus = timeColumn > 0 ? read(time, true, timeValue) : NumberStatus::kNumber;
    if (status != NumberStatus::kNumber || timeStatus != NumberStatus::kNumber) {
      if (!hasText(line)) return true;  // separators only: a blank line
      if (options_.missing == MissingRule::kError) {
        const bool signalFirst =
            status != NumberStatus::kNumber && (timeStatus == NumberStatus::kNumber || column < timeColumn);
        return failValue(line, lineNumber, signalFirst ? column : timeColumn, signalFirst ? signal : time,
                         signalFirst ? status : timeStatus);
      }
      const bool previous = options_.missing == MissingRule::kPrevious;
      if (status != NumberStatus::kNumber) value = substitute(previous, table_.samples, leadingSamples_);
      if (timeStatus != NumberStatus::kNumber) timeValue = substitute(previous, table_.times, leadingTimes_);
    }
    table_.samples.push_back(value);
    if (timeColumn > 0) table_.times.push_back(timeValue);
    ++table_.dataLines;
    return true;
  }

  // What stands in for a missing value. In a part, the previous line's value is not known
  // while every value so far is a stand-in: those are counted and filled in at the join.
  double substitute(bool previous, const std::vector<double>& values, std::size_t& leading) const {
    if (!previous) return 0.0;
    if (part_ && leading == values.size()) {
      ++leading;
      return 0.0;
    }
    return values.empty() ? 0.0 : values.back();
  }

  NumberStatus read(const Field* field, bool asTime, double& value) const {
    if (field == nullptr) return NumberStatus::kNotNumber;
    return asTime ? readTimeValue(field->text, rules_.decimalComma, value)
                  : readTableNumber(field->text, rules_.decimalComma, value);
  }

  bool hasText(std::string_view line) const {
    FieldCursor cursor(line, rules_);
    Field field;
    while (cursor.next(field)) {
      if (!field.text.empty()) return true;
    }
    return false;
  }

  bool fail(TableError::Kind kind, std::size_t lineNumber, std::string detail) {
    failure_ = Failure{kind, lineNumber, std::move(detail)};
    return false;
  }

  bool failValue(std::string_view line, std::size_t lineNumber, int column, const Field* field, NumberStatus status) {
    std::string detail;
    detail.append("column ").append(std::to_string(column)).append(" is ");
    TableError::Kind kind = TableError::Kind::kNotNumber;
    if (field == nullptr) {
      kind = TableError::Kind::kMissing;
      FieldCursor cursor(line, rules_);
      Field any;
      int count = 0;
      while (cursor.next(any)) ++count;
      detail.append("missing: the line has ").append(std::to_string(count)).append(count == 1 ? " field" : " fields");
    } else if (field->text.empty()) {
      detail.append("empty, not a number");
    } else {
      detail.append(quoteForMessage(field->text));
      detail.append(status == NumberStatus::kOutOfRange ? ", out of range" : ", not a number");
    }
    return fail(kind, lineNumber, std::move(detail));
  }

  // A failure as it is found: its line is counted within the text this reading read.
  struct Failure {
    TableError::Kind kind = TableError::Kind::kNone;
    std::size_t line = 0;  // 0 for a failure of no line
    std::string detail;    // the message after "line N: "
  };

  const TableOptions& options_;
  const FieldRules& rules_;
  Table& table_;
  bool dataSeen_;
  const bool part_;
  const bool plain_;
  bool firstLineChecked_ = false;
  std::size_t lines_ = 0;
  std::size_t leadingSamples_ = 0;
  std::size_t leadingTimes_ = 0;
  Failure failure_;
};

}  // namespace

namespace {

// Below this many bytes after the first data line, the parts would cost more than they
// save.
constexpr std::size_t kParallelFrom = std::size_t{1} << 20;
constexpr std::size_t kSmallestPart = std::size_t{256} << 10;

// Checks the options and finds the rules and the text that is read (before a Ctrl-Z,
// after a byte-order mark); false with `result.error` set when the options cannot work.
bool prepare(std::string_view& text, const TableOptions& options, FieldRules& rules, TableResult& result) {
  if (!options.column.chosen() || options.column.number < 0 || options.timeColumn.number < 0) {
    result.error = TableError{TableError::Kind::kBadOptions, 0, "a column is counted from 1"};
    return false;
  }
  if (!options.separators.empty()) {
    if (std::optional<std::string> problem = separatorProblem(options.separators, options.decimalComma)) {
      result.error = TableError{TableError::Kind::kBadOptions, 0, std::move(*problem)};
      return false;
    }
  }
  rules = !options.separators.empty() ? explicitFieldRules(options.separators, options.decimalComma)
          : options.decimalComma      ? decimalCommaFieldRules()
                                      : defaultFieldRules();
  if (const void* z = text.empty() ? nullptr : std::memchr(text.data(), kCtrlZ, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - text.data()));
  }
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return true;
}

TableResult noMemory() {
  TableResult result;
  result.error = TableError{TableError::Kind::kNoMemory, 0, "Could not allocate memory."};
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

// Appends the values of the parts [0, count) to `all`, in order, the stand-ins at the
// start of each part taking the last value before it.
void join(std::vector<double>& all, std::span<const Part> parts, bool times,
          std::size_t (TableReading::*leading)() const) {
  std::vector<std::size_t> offsets;
  std::vector<double> before;
  std::size_t total = all.size();
  double last = all.empty() ? 0.0 : all.back();
  for (const Part& part : parts) {
    const std::vector<double>& values = times ? part.table.times : part.table.samples;
    offsets.push_back(total);
    before.push_back(last);
    total += values.size();
    if (values.size() > ((*part.reading).*leading)()) last = values.back();
  }
  all.resize(total);
  parallelFor(static_cast<int>(parts.size()), [&](int i) {
    const auto k = static_cast<std::size_t>(i);
    const std::vector<double>& values = times ? parts[k].table.times : parts[k].table.samples;
    const std::size_t stand = ((*parts[k].reading).*leading)();
    double* into = all.data() + offsets[k];
    for (std::size_t j = 0; j < values.size(); ++j) into[j] = j < stand ? before[k] : values[j];
  });
}

}  // namespace

namespace {

TableResult readSerially(std::string_view text, const TableOptions& options, bool plain) {
  TableResult result;
  FieldRules rules;
  if (!prepare(text, options, rules, result)) return result;
  try {
    TableReading reading(options, rules, result.table, false, plain);
    reading.readLines(text, false);
    if (reading.failed()) result.error = reading.error(0);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return result;
}

}  // namespace

namespace {

std::string_view entry(const std::vector<std::string>& texts, int column) {
  if (column < 1 || static_cast<std::size_t>(column) > texts.size()) return {};
  return texts[static_cast<std::size_t>(column) - 1];
}

}  // namespace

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
        part.reading = std::make_unique<TableReading>(options, rules, part.table, true);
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
    join(result.table.samples, taken, false, &TableReading::leadingSamples);
    if (result.table.timeColumn > 0) join(result.table.times, taken, true, &TableReading::leadingTimes);
    result.table.dataLines = result.table.samples.size();
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return result;
}

// The stream keeps the last value it handed out at the front of the table's values, so
// that a missing value after a block's start takes it as the serial reading would.
struct TableStream::State {
  TableOptions options;
  FieldRules rules;
  Table table;
  TableResult prepared;  // a failure of the options
  std::unique_ptr<TableReading> reading;
  std::string carry;         // the text after the last complete line end
  bool markChecked = false;  // whether the byte-order mark at the start was looked for
  bool ended = false;        // a Ctrl-Z was met: the text ends there
  bool failed = false;
  std::size_t givenSamples = 0;  // values at the front of the table already taken
  std::size_t givenTimes = 0;
  TableError error;

  bool fail(TableError failure) {
    error = std::move(failure);
    failed = true;
    return false;
  }
  bool outOfMemory() { return fail(TableError{TableError::Kind::kNoMemory, 0, "Could not allocate memory."}); }

  bool read(std::string_view text, bool textEnds) {
    reading->readLines(text, false, textEnds);
    if (reading->failed()) return fail(reading->error(0));
    return true;
  }

  // Where the complete lines of `text` end: after its last line end, a carriage return
  // that ends `text` excepted (its line feed may begin the next block).
  static std::size_t completeEnd(std::string_view text) {
    std::size_t i = text.size();
    while (i > 0) {
      const char c = text[i - 1];
      if (c == '\n' || (c == '\r' && i < text.size())) return i;
      --i;
    }
    return 0;
  }

  // Where the first line end of `text` ends, or 0 when it has none that is sure.
  static std::size_t firstEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') return i + 1;
      if (text[i] == '\r') {
        if (i + 1 == text.size()) return 0;
        return text[i + 1] == '\n' ? i + 2 : i + 1;
      }
    }
    return 0;
  }

  // Reads the complete lines of `bytes` after those carried, and carries the rest.
  bool readBlock(std::string_view bytes) {
    if (!carry.empty()) {
      const std::size_t first = firstEnd(bytes);
      if (first == 0 && !(carry.back() == '\r' && !bytes.empty())) {
        carry.append(bytes);
        return true;
      }
      // A carried carriage return and what follows it: at least one whole line.
      const std::size_t upTo = first != 0 ? first : completeEnd(bytes);
      carry.append(bytes.substr(0, upTo));
      bytes.remove_prefix(upTo);
      std::string lines;
      lines.swap(carry);
      const std::size_t complete = completeEnd(lines);
      carry.assign(lines, complete);
      if (!read(std::string_view(lines).substr(0, complete), false)) return false;
      if (!carry.empty()) {
        carry.append(bytes);
        return true;
      }
    }
    const std::size_t complete = completeEnd(bytes);
    if (complete > 0 && !read(bytes.substr(0, complete), false)) return false;
    carry.assign(bytes.substr(complete));
    return true;
  }
};

TableStream::TableStream(const TableOptions& options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  std::string_view none;
  if (!prepare(none, s.options, s.rules, s.prepared)) {
    s.fail(s.prepared.error);
    return;
  }
  s.reading = std::make_unique<TableReading>(s.options, s.rules, s.table);
}

TableStream::~TableStream() = default;

bool TableStream::push(std::string_view bytes) {
  State& s = *state_;
  if (s.failed) return false;
  if (s.ended) return true;
  try {
    if (const void* z = bytes.empty() ? nullptr : std::memchr(bytes.data(), kCtrlZ, bytes.size())) {
      bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - bytes.data()));
      s.ended = true;
    }
    if (!s.markChecked) {
      // The mark is looked for once three bytes (or the whole text) are there.
      s.carry.append(bytes);
      if (s.carry.size() < kByteOrderMark.size() && !s.ended) return true;
      s.markChecked = true;
      std::string start;
      start.swap(s.carry);
      std::string_view text(start);
      if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
      return s.readBlock(text);
    }
    return s.readBlock(bytes);
  } catch (const std::bad_alloc&) {
    return s.outOfMemory();
  }
}

bool TableStream::finish() {
  State& s = *state_;
  if (s.failed) return false;
  try {
    if (!s.markChecked) {
      s.markChecked = true;
      if (std::string_view(s.carry).starts_with(kByteOrderMark)) s.carry.erase(0, kByteOrderMark.size());
    }
    std::string rest;
    rest.swap(s.carry);
    return s.read(rest, true);
  } catch (const std::bad_alloc&) {
    return s.outOfMemory();
  }
}

namespace {

// Moves the values after the `given` ones at the front of `values` to `into`, keeping
// the last one (as given) for a missing value that follows.
void moveValues(std::vector<double>& values, std::size_t& given, std::vector<double>& into) {
  into.assign(values.begin() + static_cast<std::ptrdiff_t>(given), values.end());
  if (values.empty()) return;
  values.erase(values.begin(), values.end() - 1);
  given = 1;
}

}  // namespace

void TableStream::take(std::vector<double>& into, std::vector<double>* times) {
  State& s = *state_;
  moveValues(s.table.samples, s.givenSamples, into);
  if (times != nullptr) moveValues(s.table.times, s.givenTimes, *times);
}

bool TableStream::failed() const { return state_->failed; }
const TableError& TableStream::error() const { return state_->error; }
const Table& TableStream::table() const { return state_->table; }

}  // namespace tavelo
