#include "input/table_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "input/column_name.h"
#include "input/table_fields.h"
#include "input/table_number.h"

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
  TableReading(const TableOptions& options, const FieldRules& rules, TableResult& result)
      : options_(options), rules_(rules), result_(result), table_(result.table) {}

  // Reads every line; false once a line failed.
  bool readLines(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool hasCr = std::memchr(p, '\r', text.size()) != nullptr;
    reserveFor(text);
    std::size_t lineNumber = 0;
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
      ++lineNumber;
      if (!readLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), lineNumber)) return false;
      p = next;
    }
    return dataSeen_ || resolveColumns();
  }

 private:
  // Room for the lines the text likely holds, from the line length at its start, so the
  // values are rarely copied as they grow. Only reserved, not touched: a guess too large
  // costs no memory in use, and one that cannot be had is no error.
  void reserveFor(std::string_view text) {
    constexpr std::size_t kSample = std::size_t{64} << 10;
    const std::string_view start = text.substr(0, kSample);
    const std::size_t lines = static_cast<std::size_t>(std::count(start.begin(), start.end(), '\n')) + 1;
    const double expected = static_cast<double>(lines) * static_cast<double>(text.size()) / static_cast<double>(start.size() + 1) * 1.1 + 16;
    try {
      table_.samples.reserve(static_cast<std::size_t>(expected));
      if (options_.timeColumn.chosen()) table_.times.reserve(static_cast<std::size_t>(expected));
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
        std::string message;
        message.append("line ").append(std::to_string(lineNumber)).append(": ").append(quoteForMessage(line));
        message.append(" reads as numbers with a decimal comma; say --decimal-comma, or name the separators with "
                       "--separator");
        result_.error = TableError{TableError::Kind::kAmbiguous, lineNumber, std::move(message)};
        return false;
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
      case 'C':
        table_.names = splitText(text);
        break;
      case 'U':
        table_.units = splitText(text);
        break;
      default:
        break;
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
    result_.error = TableError{TableError::Kind::kUnknownColumn, 0, lookup.error};
    return false;
  }

  bool readDataLine(std::string_view line, std::size_t lineNumber) {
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
        const bool signalFirst = status != NumberStatus::kNumber && (timeStatus == NumberStatus::kNumber || column < timeColumn);
        return fail(line, lineNumber, signalFirst ? column : timeColumn, signalFirst ? signal : time,
                    signalFirst ? status : timeStatus);
      }
      const bool previous = options_.missing == MissingRule::kPrevious;
      if (status != NumberStatus::kNumber) value = previous && !table_.samples.empty() ? table_.samples.back() : 0.0;
      if (timeStatus != NumberStatus::kNumber) timeValue = previous && !table_.times.empty() ? table_.times.back() : 0.0;
    }
    table_.samples.push_back(value);
    if (timeColumn > 0) table_.times.push_back(timeValue);
    ++table_.dataLines;
    return true;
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

  bool fail(std::string_view line, std::size_t lineNumber, int column, const Field* field, NumberStatus status) {
    std::string message;
    message.append("line ").append(std::to_string(lineNumber)).append(": column ").append(std::to_string(column)).append(" is ");
    TableError::Kind kind = TableError::Kind::kNotNumber;
    if (field == nullptr) {
      kind = TableError::Kind::kMissing;
      FieldCursor cursor(line, rules_);
      Field any;
      int count = 0;
      while (cursor.next(any)) ++count;
      message.append("missing: the line has ").append(std::to_string(count)).append(count == 1 ? " field" : " fields");
    } else if (field->text.empty()) {
      message += "empty, not a number";
    } else {
      message += quoteForMessage(field->text);
      message += status == NumberStatus::kOutOfRange ? ", out of range" : ", not a number";
    }
    result_.error = TableError{kind, lineNumber, std::move(message)};
    return false;
  }

  const TableOptions& options_;
  const FieldRules& rules_;
  TableResult& result_;
  Table& table_;
  bool dataSeen_ = false;
  bool firstLineChecked_ = false;
};

}  // namespace

TableResult readTable(std::string_view text, const TableOptions& options) {
  TableResult result;
  if (!options.column.chosen() || options.column.number < 0 || options.timeColumn.number < 0) {
    result.error = TableError{TableError::Kind::kBadOptions, 0, "a column is counted from 1"};
    return result;
  }
  if (!options.separators.empty()) {
    if (std::optional<std::string> problem = separatorProblem(options.separators, options.decimalComma)) {
      result.error = TableError{TableError::Kind::kBadOptions, 0, std::move(*problem)};
      return result;
    }
  }
  const FieldRules rules = !options.separators.empty() ? explicitFieldRules(options.separators, options.decimalComma)
                           : options.decimalComma      ? decimalCommaFieldRules()
                                                       : defaultFieldRules();
  if (const void* z = std::memchr(text.data(), kCtrlZ, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - text.data()));
  }
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  try {
    TableReading(options, rules, result).readLines(text);
  } catch (const std::bad_alloc&) {
    result.table = Table{};
    result.error = TableError{TableError::Kind::kNoMemory, 0, "Could not allocate memory."};
  }
  return result;
}

}  // namespace tavelo
