#include "input/table_reading.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "base/parallel_for.h"
#include "base/text_rules.h"
#include "input/column_name.h"
#include "input/content_kind.h"
#include "input/table_preamble.h"
#include "input/table_text.h"

namespace tavelo {

namespace {

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isMissingMark(std::string_view text) {
  if (text.empty() || text == "NA" || text == "N/A" || text == "null" || text == "NULL") return true;
  return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' && (text[2] | 0x20) == 'n';
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlankOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trimTrailing(std::string_view text) {
  while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// The analysis reader's header line: a T, C, U or S line (the legacy header scan has
// rules of its own).
bool isTableHeaderLine(std::string_view line) {
  if (line.size() < 2 || line[1] != ':') return false;
  return line[0] == 'T' || line[0] == 'C' || line[0] == 'U' || line[0] == 'S';
}

// A comma between two digits.
bool hasCommaInNumber(std::string_view line) {
  for (std::size_t i = line.find(','); i != std::string_view::npos; i = line.find(',', i + 1)) {
    if (i > 0 && i + 1 < line.size() && isDigit(line[i - 1]) && isDigit(line[i + 1])) return true;
  }
  return false;
}

// A comma with a blank or tab beside it: the comma separates, as in "3, 1,5".
bool hasSpacedComma(std::string_view line) {
  for (std::size_t i = line.find(','); i != std::string_view::npos; i = line.find(',', i + 1)) {
    if ((i > 0 && isBlankOrTab(line[i - 1])) || (i + 1 < line.size() && isBlankOrTab(line[i + 1]))) return true;
  }
  return false;
}

// A first data line with a comma between two digits, fields separated by blanks or tabs
// away from any comma, or by semicolons, and every field a number (or a missing mark)
// when the comma is the decimal mark.
bool looksLikeDecimalComma(std::string_view line) {
  if (!hasCommaInNumber(line)) return false;
  bool separatedFields = line.find(';') != std::string_view::npos;
  for (std::size_t i = 0; i < line.size() && !separatedFields;) {
    if (!isBlankOrTab(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && isBlankOrTab(line[j])) ++j;
    if (i > 0 && j < line.size() && line[i - 1] != ',' && line[j] != ',') separatedFields = true;
    i = j;
  }
  if (!separatedFields) return false;
  const FieldRules commaRules = decimalCommaFieldRules();
  FieldCursor cursor(line, commaRules);
  Field field;
  double value = 0.0;
  while (cursor.next(field)) {
    if (readTableNumber(field.text, true, value) != NumberStatus::kNumber && !isMissingMark(field.text)) return false;
  }
  return true;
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

// One column's values in the parts: a channel (0 the first) or, at kTimes, the time
// column.
constexpr std::size_t kTimes = static_cast<std::size_t>(-1);

const std::vector<double>& partValues(const Part& part, std::size_t column) {
  if (column == kTimes) return part.table.times;
  return column == 0 ? part.table.samples : part.table.moreSamples[column - 1];
}

std::size_t partStandIns(const Part& part, std::size_t column) {
  return column == kTimes ? part.reading->leadingTimes() : part.reading->leadingSamples(column);
}

// Appends one column's values of the parts to `all`, in order, the stand-ins at the start
// of each part taking the last value before it. Each value is written once: the storage
// is reserved, not filled, before the parts' values are copied into it; a stream's
// column, joined block after block, grows by doubling.
void joinColumn(std::vector<double>& all, std::span<const Part> parts, std::size_t column) {
  std::size_t total = all.size();
  for (const Part& part : parts) total += partValues(part, column).size();
  if (total > all.capacity()) all.reserve(std::max(total, 2 * all.size()));
  for (const Part& part : parts) {
    const std::vector<double>& taken = partValues(part, column);
    const std::size_t stands = std::min(partStandIns(part, column), taken.size());
    const double before = all.empty() ? 0.0 : all.back();
    all.insert(all.end(), stands, before);
    all.insert(all.end(), taken.begin() + static_cast<std::ptrdiff_t>(stands), taken.end());
  }
}

}  // namespace

bool prepareTableOptions(const TableOptions& options, FieldRules& rules, TableError& error) {
  const auto counted = [](const ColumnChoice& choice) { return choice.chosen() && choice.number >= 0; };
  const bool channelsCounted =
      options.allColumns ||
      (counted(options.column) && std::all_of(options.moreColumns.begin(), options.moreColumns.end(), counted));
  if (!channelsCounted || options.timeColumn.number < 0) {
    error = TableError{TableError::Kind::kBadOptions, 0, "a column is counted from 1"};
    return false;
  }
  if (options.allColumns && (options.column.chosen() || !options.moreColumns.empty())) {
    error = TableError{TableError::Kind::kBadOptions, 0, "every column is chosen already: name no other column"};
    return false;
  }
  if (!options.separators.empty()) {
    if (std::optional<std::string> problem = separatorProblem(options.separators, options.decimalComma)) {
      error = TableError{TableError::Kind::kBadOptions, 0, std::move(*problem)};
      return false;
    }
  }
  rules = !options.separators.empty() ? explicitFieldRules(options.separators, options.decimalComma)
          : options.decimalComma      ? decimalCommaFieldRules()
                                      : defaultFieldRules();
  return true;
}

std::optional<TableError> utf16Problem(std::string_view start) {
  if (!looksLikeUtf16(start)) return std::nullopt;
  return TableError{TableError::Kind::kEncoding, 0, notTextMessage(ContentKind::utf16, "the file")};
}

std::string_view textToRead(std::string_view text) {
  if (const void* z = text.empty() ? nullptr : std::memchr(text.data(), kCtrlZ, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - text.data()));
  }
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

TableError noMemoryError() { return TableError{TableError::Kind::kNoMemory, 0, "Could not allocate memory."}; }

std::size_t TableReading::readLines(std::string_view text, bool stopAfterData, bool textEnds) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool hasCr = !text.empty() && std::memchr(p, '\r', text.size()) != nullptr;
  // The next line feed and carriage return at or after p, each found once: a text of
  // lone carriage returns (or of line feeds alone) is searched in one pass.
  const char* lf = nullptr;
  const char* cr = hasCr ? nullptr : end;
  textEnd_ = end;
  reserveFor(text);
  while (p < end) {
    if (lf == nullptr || lf < p) {
      lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lf == nullptr) lf = end;
    }
    if (cr == nullptr || cr < p) {
      cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
      if (cr == nullptr) cr = end;
    }
    const char* const lineEnd = std::min(lf, cr);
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
  if (textEnds && p == end && !dataSeen_) {
    // The names and a column's name must exist even without data.
    if (settleNames(std::nullopt, 0)) resolveColumns(std::max<std::size_t>(table_.names.size(), 1));
  }
  return static_cast<std::size_t>(p - text.data());
}

std::optional<TableReading::Preamble> TableReading::preambleOf(std::string_view text, bool textEnds) const {
  if (options_.skip) return Preamble{*options_.skip, 0};
  struct TextLine {
    std::string_view text;
    std::size_t number;
  };
  std::vector<TextLine> above;  // the lines with text above the first data line
  std::size_t number = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find_first_of("\r\n", from);
    if (to == std::string_view::npos) to = text.size();
    const std::string_view line = text.substr(from, to - from);
    from = to;
    if (from < text.size())
      from +=
          (text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n') ? std::size_t{2} : std::size_t{1};
    if (++number > kPreambleSearch) return Preamble{};
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#' || !hasText(line)) continue;
    if (isTableHeaderLine(line)) return Preamble{};
    if (!isDataLike(line)) {
      above.push_back(TextLine{line, number});
      continue;
    }
    // The first data line: its names row is the last line above it with its count, or
    // the one above that when it is a row of units.
    if (above.size() < 2) return Preamble{};
    const Split split = splitOfData(line);
    const std::size_t fields = fieldCount(line);
    const auto matches = [&](std::size_t i) {
      return splitNames(above[i].text, split, fields, true).size() == fields && isNamesRow(above[i].text) == true;
    };
    for (std::size_t i = above.size(); i-- > 0;) {
      const std::vector<std::string> names = splitNames(above[i].text, split, fields, true);
      if (names.size() != fields) continue;
      if (isNamesRow(above[i].text) != true) return Preamble{};
      if (i > 0 && isUnitsRow(names) && matches(i - 1)) return Preamble{above[i - 1].number - 1, above[i].number};
      if (i == 0) return Preamble{};
      return Preamble{above[i].number - 1, 0};
    }
    return Preamble{number - 1, 0};
  }
  if (textEnds) return Preamble{};
  return std::nullopt;
}

TableError TableReading::error(std::size_t linesBefore) const {
  TableError error{failure_.kind, 0, failure_.detail};
  if (failure_.line > 0) {
    error.line = linesBefore + failure_.line;
    error.message.assign("line ").append(std::to_string(error.line)).append(": ").append(failure_.detail);
  }
  return error;
}

// Room for the lines the text likely holds, from the line length at its start, so the
// values are rarely copied as they grow. Only reserved, not touched: a guess too large
// costs no memory in use, and one that cannot be had is no error.
void TableReading::reserveFor(std::string_view text) {
  constexpr std::size_t kSample = std::size_t{64} << 10;
  const std::string_view start = text.substr(0, kSample);
  const std::size_t lines = static_cast<std::size_t>(std::count(start.begin(), start.end(), '\n')) + 1;
  const double linesPerByte = static_cast<double>(lines) / static_cast<double>(start.size() + 1);
  const auto expected = static_cast<std::size_t>(linesPerByte * static_cast<double>(text.size()) * 1.1) + 16;
  expectedLines_ = expected;
  try {
    table_.samples.reserve(expected);
    for (std::vector<double>& values : table_.moreSamples) values.reserve(expected);
    if (options_.timeColumn.chosen()) table_.times.reserve(expected);
  } catch (const std::bad_alloc&) {
  }
}

bool TableReading::readLine(std::string_view line, std::size_t lineNumber) {
  if (lineNumber == preamble_.unitsRow) {
    // The units without their brackets, split as a U line is.
    std::string units;
    for (const char c : line) {
      if (c != '(' && c != ')' && c != '[' && c != ']') units += c;
    }
    units_ = Pending{std::move(units), lineNumber, false};
    return true;
  }
  if (lineNumber <= preamble_.lines) {
    table_.preambleLines = lineNumber;
    if (table_.preambleFrequency == 0.0) table_.preambleFrequency = preambleFrequency(line, rules_.decimalComma);
    return true;
  }
  std::size_t first = 0;
  while (first < line.size() && isBlankOrTab(line[first])) ++first;
  if (first == line.size() || line[first] == '#') return true;  // blank, or a comment
  if (isTableHeaderLine(line)) {
    if (!dataSeen_) recordHeader(line);
    return true;
  }
  if (!dataSeen_) {
    if (!firstLineChecked_) {
      const std::optional<bool> names = isNamesRow(line);
      if (!names) return true;  // separators only
      firstLineChecked_ = true;
      if (*names) {
        names_ = Pending{std::string(line), lineNumber, true};
        return true;
      }
    }
    dataSeen_ = true;
    if (!settleFirstDataLine(line, lineNumber)) return false;
  } else if (softFile_ && hasCommaInNumber(line) && !hasSpacedComma(line)) {
    return failDecimalComma(line, lineNumber);
  }
  return readDataLine(line, lineNumber);
}

bool TableReading::settleFirstDataLine(std::string_view line, std::size_t lineNumber) {
  const bool defaultSeparators = options_.separators.empty() && !rules_.decimalComma;
  if (defaultSeparators && looksLikeDecimalComma(line)) return failDecimalComma(line, lineNumber);
  const Split split = splitOfData(line);
  const std::size_t fields = fieldCount(line);
  softFile_ = defaultSeparators && split != Split::kHard && fields > 1;
  return settleNames(split, fields) && resolveColumns(fields);
}

bool TableReading::failDecimalComma(std::string_view line, std::size_t lineNumber) {
  std::string detail = quoteForMessage(line);
  detail.append(
      " reads as numbers with a decimal comma; say --decimal-comma, or name the separators with "
      "--separator");
  return fail(TableError::Kind::kAmbiguous, lineNumber, std::move(detail));
}

// Splits the waiting names and units as the first data line (with `fields` fields)
// splits, or as their own text shows when `split` is none (no data line).
bool TableReading::settleNames(std::optional<Split> split, std::size_t fields) {
  if (units_) {
    table_.units = splitNames(units_->text, split, fields, false);
    units_.reset();
  }
  if (!names_) return true;
  const Pending pending = std::move(*names_);
  names_.reset();
  table_.names = splitNames(pending.text, split, fields, pending.namesRow);
  if (!pending.namesRow || !split || table_.names.size() == fields) return true;
  const std::size_t count = table_.names.size();
  std::string detail("the names row has ");
  detail.append(std::to_string(count))
      .append(count == 1 ? " name" : " names")
      .append(", but the first data line has ")
      .append(std::to_string(fields))
      .append(fields == 1 ? " field" : " fields");
  return fail(TableError::Kind::kNamesCount, pending.line, std::move(detail));
}

void TableReading::recordHeader(std::string_view line) {
  std::string_view text = line.substr(2);
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = trimTrailing(text);
  switch (line[0]) {
    case 'T':
      table_.title.assign(text);
      table_.titleSeen = true;
      break;
    case 'C': names_ = Pending{std::string(text), 0, false}; break;
    case 'U': units_ = Pending{std::string(text), 0, false}; break;
    default: break;
  }
}

// Whether the first line is a names row, split as its own text shows; nullopt when it
// has no field with text.
std::optional<bool> TableReading::isNamesRow(std::string_view line) const {
  FieldCursor cursor(line, rules_);
  Field field;
  bool anyText = false;
  while (cursor.next(field) && !anyText) anyText = !field.text.empty();
  if (!anyText) return std::nullopt;
  bool anyWord = false;
  double value = 0.0;
  for (const std::string& name : splitAt(line, splitOfNames(line))) {
    if (name.empty()) continue;
    if (readTableNumber(name, rules_.decimalComma, value) != NumberStatus::kNotNumber) return false;
    if (!isMissingMark(name)) anyWord = true;
  }
  return anyWord;
}

TableReading::Split TableReading::splitOfData(std::string_view line) const {
  const char* const end = line.data() + line.size();
  for (const char* p = line.data(); p < end; ++p) {
    if (rules_.hardAt(p, end) > 0) return Split::kHard;
  }
  const std::string_view inner = trimBlanks(line);
  if (rules_.kindOf(' ') == FieldRules::kSoft && inner.find(' ') != std::string_view::npos) return Split::kBlanks;
  return rules_.kindOf('\t') == FieldRules::kSoft ? Split::kTabs : Split::kBlanks;
}

TableReading::Split TableReading::splitOfNames(std::string_view text) const {
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end; ++p) {
    if (rules_.hardAt(p, end) > 0) return Split::kHard;
  }
  const bool tabs = rules_.kindOf('\t') == FieldRules::kSoft && trimBlanks(text).find('\t') != std::string_view::npos;
  return tabs ? Split::kTabs : Split::kBlanks;
}

std::vector<std::string> TableReading::splitText(std::string_view text) const {
  std::vector<std::string> fields;
  FieldCursor cursor(text, rules_);
  Field field;
  while (cursor.next(field)) fields.push_back(unquote(field));
  return fields;
}

// Cuts `text` into names: with kBlanks at every separator; with kHard at the hard
// separators alone, with kTabs at each tab, blanks and tabs around a name dropped and a
// name in quotes taken inside them.
std::vector<std::string> TableReading::splitAt(std::string_view text, Split split) const {
  if (split == Split::kBlanks) return splitText(text);
  std::vector<std::string> names;
  if (trimBlanks(text).empty()) return names;
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto separatorAt = [&](const char* q) -> std::size_t {
    if (q == end) return 0;
    if (split == Split::kTabs) return *q == '\t' ? 1 : 0;
    return rules_.hardAt(q, end);
  };
  const auto blankAt = [&](const char* q) {
    return q < end && (*q == ' ' || (split == Split::kHard && *q == '\t')) && separatorAt(q) == 0;
  };
  for (;;) {
    while (p < end && blankAt(p)) ++p;
    const char* first = p;
    bool taken = false;
    if (p < end && *p == '"') {
      const char* q = p + 1;
      while (q < end && (*q != '"' || (q + 1 < end && q[1] == '"'))) q += *q == '"' ? 2 : 1;
      const char* after = q < end ? q + 1 : end;
      while (after < end && blankAt(after)) ++after;
      if (q < end && (after == end || separatorAt(after) > 0)) {
        names.push_back(unquote(Field{std::string_view(p + 1, static_cast<std::size_t>(q - p - 1)), true}));
        p = after;
        taken = true;
      }
    }
    if (!taken) {
      while (p < end && separatorAt(p) == 0) ++p;
      std::string_view name(first, static_cast<std::size_t>(p - first));
      while (!name.empty() && isBlankOrTab(name.back())) name.remove_suffix(1);
      names.emplace_back(name);
    }
    if (p == end) break;
    p += separatorAt(p);
  }
  return names;
}

std::vector<std::string> TableReading::splitNames(std::string_view text, std::optional<Split> split, std::size_t fields,
                                                  bool strict) const {
  if (!split) return splitAt(text, splitOfNames(text));
  std::vector<std::string> names = splitAt(text, *split);
  if (names.size() == fields || *split == Split::kBlanks) return names;
  if (*split == Split::kTabs) {
    std::vector<std::string> collapsed;
    for (std::string& name : names) {
      if (!name.empty()) collapsed.push_back(std::move(name));
    }
    names = splitAt(text, Split::kTabs);
    if (collapsed.size() == fields) return collapsed;
  }
  if (strict) return names;
  std::vector<std::string> every = splitText(text);
  return every.size() == fields ? every : names;
}

std::size_t TableReading::fieldCount(std::string_view line) const {
  FieldCursor cursor(line, rules_);
  Field field;
  std::size_t count = 0;
  while (cursor.next(field)) ++count;
  return count;
}

// The columns of the channels and of the time column, as the names (and, for every
// column, the `fields` of the first data line) give them.
bool TableReading::resolveColumns(std::size_t fields) {
  if (!options_.allColumns && !resolve(options_.column, table_.column)) return false;
  table_.moreColumns.clear();
  for (const ColumnChoice& choice : options_.moreColumns) {
    int column = 0;
    if (!resolve(choice, column)) return false;
    table_.moreColumns.push_back(column);
  }
  if (!resolve(options_.timeColumn, table_.timeColumn)) return false;
  if (options_.allColumns) {
    std::vector<int> columns;
    for (std::size_t k = 1; k <= fields; ++k) {
      if (static_cast<int>(k) != table_.timeColumn) columns.push_back(static_cast<int>(k));
    }
    if (columns.empty()) return fail(TableError::Kind::kBadOptions, 0, "the file has no column but the time column");
    table_.column = columns.front();
    table_.moreColumns.assign(columns.begin() + 1, columns.end());
  }
  if (!checkRepeated()) return false;
  planColumns();
  return true;
}

// A column chosen for two channels, or for a channel and the time column, is refused:
// the two would read the same values under two names.
bool TableReading::checkRepeated() {
  const std::vector<int> columns = channelColumns(table_);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool twice = std::find(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(i), columns[i]) !=
                       columns.begin() + static_cast<std::ptrdiff_t>(i);
    const bool time = columns[i] == table_.timeColumn;
    if (!twice && !time) continue;
    std::string detail("column ");
    detail.append(std::to_string(columns[i]));
    const std::string_view name = columnName(table_, columns[i]);
    if (!name.empty()) detail.append(" (").append(escapeForMessage(name)).append(")");
    detail.append(" is chosen twice");
    if (!twice) detail.append(": as a channel and as the time column");
    return fail(TableError::Kind::kRepeatedColumn, 0, std::move(detail));
  }
  return true;
}

// Where each field of a data line goes; the channels' values, one vector each.
void TableReading::planColumns() {
  planned_ = true;
  table_.moreSamples.resize(table_.moreColumns.size());
  const std::vector<int> columns = channelColumns(table_);
  const int last = std::max(*std::max_element(columns.begin(), columns.end()), table_.timeColumn);
  slots_.assign(static_cast<std::size_t>(last) + 1, kNoSlot);
  if (table_.timeColumn > 0) slots_[static_cast<std::size_t>(table_.timeColumn)] = kTimeSlot;
  into_.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    slots_[static_cast<std::size_t>(columns[i])] = static_cast<int>(i);
    into_.push_back(i == 0 ? &table_.samples : &table_.moreSamples[i - 1]);
  }
  numbersAreText_ = rules_.kindOf(rules_.decimalComma ? ',' : '.') == FieldRules::kText;
  for (const char c : std::string_view("0123456789+-eE")) {
    if (rules_.kindOf(c) != FieldRules::kText) numbersAreText_ = false;
  }
  lineValues_.assign(columns.size(), 0.0);
  lineFields_.assign(columns.size(), Field{});
  lineFound_.assign(columns.size(), 0);
  lineStatus_.assign(columns.size(), NumberStatus::kNumber);
  leading_.assign(columns.size(), 0);
  try {
    for (std::vector<double>& values : table_.moreSamples) values.reserve(expectedLines_);
  } catch (const std::bad_alloc&) {
  }
}

bool TableReading::resolve(const ColumnChoice& choice, int& column) {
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
bool TableReading::readCommonLine(std::string_view line) {
  const std::size_t last = slots_.size() - 1;
  const char* p = line.data();
  const char* const end = p + line.size();
  const char* const readable = textEnd_ != nullptr && textEnd_ > end ? textEnd_ : end;
  double timeValue = 0.0;
  std::string_view timeText;
  for (std::size_t k = 1; k <= last; ++k) {
    while (p < end && rules_.kindOf(*p) == FieldRules::kSoft) ++p;
    if (p == end) return false;
    const int slot = slots_[k];
    if (const std::size_t hard = rules_.hardAt(p, end)) {  // an empty field
      if (slot != kNoSlot) return false;
      p += hard;
      continue;
    }
    if (*p == '"') return false;
    if (slot != kNoSlot) {
      double number = 0.0;
      const NumberScan scan = scanTableNumber(p, end, readable, rules_.decimalComma, number);
      if (scan.status != NumberStatus::kNumber) return false;
      if (!rules_.endsField(scan.end, end)) return false;
      if (slot >= 0) {
        lineValues_[static_cast<std::size_t>(slot)] = number;
      } else {
        timeValue = number;
        timeText = std::string_view(p, static_cast<std::size_t>(scan.end - p));
      }
      p = scan.end;
    } else {
      // A field not chosen is most often a number: its scan finds the end without a
      // branch on each character, where the character loop would.
      double unused = 0.0;
      const char* stop = numbersAreText_ ? scanTableNumber(p, end, readable, rules_.decimalComma, unused).end : p;
      p = stop != p && rules_.endsField(stop, end) ? stop : rules_.skipText(p, end);
    }
    while (p < end && rules_.kindOf(*p) == FieldRules::kSoft) ++p;
    if (p < end) p += rules_.hardAt(p, end);
  }
  for (std::size_t i = 0; i < into_.size(); ++i) into_[i]->push_back(lineValues_[i]);
  if (table_.timeColumn > 0) takeTime(timeValue, timeText);
  ++table_.dataLines;
  return true;
}

void TableReading::takeTime(double value, std::string_view field) {
  table_.times.push_back(value);
  if (!field.empty()) table_.timeDecimals = std::max(table_.timeDecimals, printedDecimals(field, rules_.decimalComma));
}

bool TableReading::readDataLine(std::string_view line, std::size_t lineNumber) {
  if (!planned_) planColumns();
  if (!plain_ && readCommonLine(line)) return true;
  const std::size_t channels = into_.size();
  const std::size_t last = slots_.size() - 1;
  std::fill(lineFound_.begin(), lineFound_.end(), 0);
  FieldCursor cursor(line, rules_);
  Field field;
  Field timeField;
  const Field* time = nullptr;
  for (std::size_t k = 1; k <= last && cursor.next(field); ++k) {
    const int slot = slots_[k];
    if (slot >= 0) {
      lineFields_[static_cast<std::size_t>(slot)] = field;
      lineFound_[static_cast<std::size_t>(slot)] = 1;
    } else if (slot == kTimeSlot) {
      timeField = field;
      time = &timeField;
    }
  }

  // The first selected column (in the line) whose field is no number.
  int failedColumn = 0;
  const Field* failedField = nullptr;
  NumberStatus failedStatus = NumberStatus::kNumber;
  const auto note = [&](int column, const Field* at, NumberStatus status) {
    if (status == NumberStatus::kNumber || (failedColumn != 0 && failedColumn < column)) return;
    failedColumn = column;
    failedField = at;
    failedStatus = status;
  };
  for (std::size_t i = 0; i < channels; ++i) {
    const Field* at = lineFound_[i] != 0 ? &lineFields_[i] : nullptr;
    lineStatus_[i] = read(at, false, lineValues_[i]);
    note(i == 0 ? table_.column : table_.moreColumns[i - 1], at, lineStatus_[i]);
  }
  double timeValue = 0.0;
  const NumberStatus timeStatus = table_.timeColumn > 0 ? read(time, true, timeValue) : NumberStatus::kNumber;
  note(table_.timeColumn, time, timeStatus);
  std::string_view timeText = timeStatus == NumberStatus::kNumber && time != nullptr ? time->text : std::string_view();
  if (failedColumn != 0) {
    if (!hasText(line)) return true;  // separators only: a blank line
    if (options_.missing == MissingRule::kError) {
      return failValue(line, lineNumber, failedColumn, failedField, failedStatus);
    }
    const bool previous = options_.missing == MissingRule::kPrevious;
    for (std::size_t i = 0; i < channels; ++i) {
      if (lineStatus_[i] != NumberStatus::kNumber) lineValues_[i] = substitute(previous, *into_[i], leading_[i]);
    }
    if (timeStatus != NumberStatus::kNumber) timeValue = substitute(previous, table_.times, leadingTimes_);
  }
  for (std::size_t i = 0; i < channels; ++i) into_[i]->push_back(lineValues_[i]);
  if (table_.timeColumn > 0) takeTime(timeValue, timeText);
  ++table_.dataLines;
  return true;
}

// What stands in for a missing value. In a part, the previous line's value is not known
// while every value so far is a stand-in: those are counted and filled in at the join.
double TableReading::substitute(bool previous, const std::vector<double>& values, std::size_t& leading) const {
  if (!previous) return 0.0;
  if (part_ && leading == values.size()) {
    ++leading;
    return 0.0;
  }
  return values.empty() ? 0.0 : values.back();
}

NumberStatus TableReading::read(const Field* field, bool asTime, double& value) const {
  if (field == nullptr) return NumberStatus::kNotNumber;
  return asTime ? readTimeValue(field->text, rules_.decimalComma, value)
                : readTableNumber(field->text, rules_.decimalComma, value);
}

bool TableReading::hasText(std::string_view line) const {
  FieldCursor cursor(line, rules_);
  Field field;
  while (cursor.next(field)) {
    if (!field.text.empty()) return true;
  }
  return false;
}

// A line whose every field is a number, a clock time, empty or a missing mark, one at
// least a number; or one that reads so with a decimal comma, when no option says how to
// read it (the first data line then says that a decimal comma needs an option).
bool TableReading::isDataLike(std::string_view line) const {
  FieldCursor cursor(line, rules_);
  Field field;
  bool number = false;
  double value = 0.0;
  while (cursor.next(field)) {
    if (field.text.empty() || isMissingMark(field.text)) continue;
    if (readTimeValue(field.text, rules_.decimalComma, value) == NumberStatus::kNotNumber) {
      return options_.separators.empty() && !rules_.decimalComma && looksLikeDecimalComma(line);
    }
    number = true;
  }
  return number;
}

// Names that are all units in brackets, "(ms)" or "[V]", one at least.
bool TableReading::isUnitsRow(const std::vector<std::string>& names) const {
  bool any = false;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const bool round = name.front() == '(' && name.back() == ')';
    const bool square = name.front() == '[' && name.back() == ']';
    if (name.size() < 3 || !(round || square)) return false;
    any = true;
  }
  return any;
}

bool TableReading::fail(TableError::Kind kind, std::size_t lineNumber, std::string detail) {
  failure_ = Failure{kind, lineNumber, std::move(detail)};
  return false;
}

bool TableReading::failValue(std::string_view line, std::size_t lineNumber, int column, const Field* field,
                             NumberStatus status) {
  std::string detail;
  detail.append("column ").append(std::to_string(column)).append(" is ");
  TableError::Kind kind = TableError::Kind::kNotNumber;
  if (field == nullptr) {
    kind = TableError::Kind::kMissing;
    const std::size_t count = fieldCount(line);
    detail.append("missing: the line has ").append(std::to_string(count)).append(count == 1 ? " field" : " fields");
  } else if (field->text.empty()) {
    detail.append("empty, not a number");
  } else {
    detail.append(quoteForMessage(field->text));
    detail.append(status == NumberStatus::kOutOfRange ? ", out of range" : ", not a number");
  }
  return fail(kind, lineNumber, std::move(detail));
}

bool readInParts(std::string_view rest, const TableOptions& options, const FieldRules& rules, TableReading& head,
                 Table& table, std::size_t step, TableError& error) {
  const std::vector<std::string_view> pieces = cutIntoParts(rest, step);
  std::vector<Part> parts(pieces.size());
  std::atomic<bool> outOfMemory{false};
  parallelFor(static_cast<int>(parts.size()), [&](int i) {
    Part& part = parts[static_cast<std::size_t>(i)];
    try {
      part.table.column = table.column;
      part.table.timeColumn = table.timeColumn;
      part.table.moreColumns = table.moreColumns;
      part.table.moreSamples.resize(table.moreColumns.size());
      part.reading = std::make_unique<TableReading>(options, rules, part.table, true);
      part.reading->continueFrom(head);
      part.reading->readLines(pieces[static_cast<std::size_t>(i)], false);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();

  // The first part that failed ends the join, as the serial reading ends there.
  std::size_t joined = 0;
  bool ok = true;
  for (; joined < parts.size(); ++joined) {
    if (parts[joined].reading->failed()) {
      error = parts[joined].reading->error(head.lines());
      ok = false;
      ++joined;
      break;
    }
    head.countLines(parts[joined].reading->lines());
  }
  const std::span<const Part> taken(parts.data(), joined);
  // Every column joins in the same round, each on its own thread.
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < table.channelCount(); ++c) columns.push_back(c);
  if (table.timeColumn > 0) columns.push_back(kTimes);
  parallelFor(static_cast<int>(columns.size()), [&](int i) {
    const std::size_t column = columns[static_cast<std::size_t>(i)];
    try {
      joinColumn(column == kTimes ? table.times
                 : column == 0    ? table.samples
                                  : table.moreSamples[column - 1],
                 taken, column);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  for (const Part& part : taken) {
    table.timeDecimals = std::max(table.timeDecimals, part.table.timeDecimals);
    table.dataLines += part.table.dataLines;
  }
  return ok;
}

}  // namespace tavelo
