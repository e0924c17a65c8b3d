#pragma once

// The line-by-line reading behind readTable, readTableSerial, readTablePlain and
// TableStream (table_reader.h, table_stream.h): one object reads the lines of a text,
// or of its parts one after the other, into a Table. Not for use outside the reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/table_fields.h"
#include "input/table_number.h"
#include "input/table_reader.h"

namespace tavelo {

// Checks the options and finds the field rules; false with `error` set when the options
// cannot work.
bool prepareTableOptions(const TableOptions& options, FieldRules& rules, TableError& error);

// The failure of a text whose start (its first four bytes, or all of a shorter text)
// shows UTF-16: a UTF-16 byte-order mark, or NUL bytes every other byte.
std::optional<TableError> utf16Problem(std::string_view start);
inline constexpr std::size_t kEncodingSample = 4;

// The text that is read of a whole text: before its first Ctrl-Z, after a UTF-8
// byte-order mark.
std::string_view textToRead(std::string_view text);
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

TableError noMemoryError();

class TableReading {
 public:
  // `table` receives what is read. A part of the text after the first data line reads
  // with `part` set and continueFrom() called: the columns are already known, and a
  // missing value at its start that takes the previous line's value is left to the join
  // (counted in leading*()). With `plain`, every data line takes the general path (the
  // reference of the fast one).
  TableReading(const TableOptions& options, const FieldRules& rules, Table& table, bool part = false,
               bool plain = false)
      : options_(options), rules_(rules), table_(table), dataSeen_(part), part_(part), plain_(plain) {}

  // The preamble at the start of a text (table_reader.h): its lines, and the line of
  // units in brackets under its names row ("(ms),(V)"), 0 when there is none.
  struct Preamble {
    std::size_t lines = 0;
    std::size_t unitsRow = 0;
  };
  // The preamble of `text`: the options' skip, or the one found; nullopt when that is not
  // yet known and more text follows (without `textEnds`). Looks at no more than the
  // preamble and the first data line below it, or kPreambleSearch lines.
  std::optional<Preamble> preambleOf(std::string_view text, bool textEnds) const;
  // Skips the preamble's lines as they are read.
  void skipPreamble(const Preamble& preamble) { preamble_ = preamble; }

  // Takes what the first data line settled from the reading that read it.
  void continueFrom(const TableReading& head) { softFile_ = head.softFile_; }

  // Reads the lines of `text` until its end, or a failure, or with `stopAfterData` the
  // first data line. Returns where it stopped; lines() counts the lines read. Without
  // `textEnds`, more text follows (a stream read in blocks): the names and units wait
  // for a data line that may still come.
  std::size_t readLines(std::string_view text, bool stopAfterData, bool textEnds = true);

  bool failed() const { return failure_.kind != TableError::Kind::kNone; }
  bool dataSeen() const { return dataSeen_; }
  std::size_t lines() const { return lines_; }
  // Counts lines read by others on this reading's behalf (readInParts).
  void countLines(std::size_t lines) { lines_ += lines; }
  // The stand-ins at the start of a part for channel `channel` (0 the first), and for
  // the time column.
  std::size_t leadingSamples(std::size_t channel = 0) const {
    return channel < leading_.size() ? leading_[channel] : 0;
  }
  std::size_t leadingTimes() const { return leadingTimes_; }

  // The failure, its line counted after `linesBefore` lines of the text.
  TableError error(std::size_t linesBefore) const;

 private:
  // How the first data line separates its fields, which decides how the names row, the
  // C line and the U line are split: at the hard separators (a blank inside a name is
  // part of it), at tabs, or at every separator.
  enum class Split { kHard, kTabs, kBlanks };
  // A names row, C line or U line waiting for the first data line.
  struct Pending {
    std::string text;
    std::size_t line = 0;
    bool namesRow = false;  // a names row must match the data's field count
  };
  // A failure as it is found: its line is counted within the text this reading read.
  struct Failure {
    TableError::Kind kind = TableError::Kind::kNone;
    std::size_t line = 0;  // 0 for a failure of no line
    std::string detail;    // the message after "line N: "
  };

  void reserveFor(std::string_view text);
  bool readLine(std::string_view line, std::size_t lineNumber);
  bool settleFirstDataLine(std::string_view line, std::size_t lineNumber);
  bool settleNames(std::optional<Split> split, std::size_t fields);
  void recordHeader(std::string_view line);
  std::optional<bool> isNamesRow(std::string_view line) const;
  Split splitOfData(std::string_view line) const;
  Split splitOfNames(std::string_view text) const;
  std::vector<std::string> splitText(std::string_view text) const;
  std::vector<std::string> splitAt(std::string_view text, Split split) const;
  std::vector<std::string> splitNames(std::string_view text, std::optional<Split> split, std::size_t fields,
                                      bool strict) const;
  std::size_t fieldCount(std::string_view line) const;
  bool resolveColumns(std::size_t fields);
  bool resolve(const ColumnChoice& choice, int& column);
  bool checkRepeated();
  void planColumns();
  bool readCommonLine(std::string_view line);
  bool readDataLine(std::string_view line, std::size_t lineNumber);
  void takeTime(double value, std::string_view field);
  double substitute(bool previous, const std::vector<double>& values, std::size_t& leading) const;
  NumberStatus read(const Field* field, bool asTime, double& value) const;
  bool hasText(std::string_view line) const;
  bool isDataLike(std::string_view line) const;
  bool isUnitsRow(const std::vector<std::string>& names) const;
  bool fail(TableError::Kind kind, std::size_t lineNumber, std::string detail);
  bool failDecimalComma(std::string_view line, std::size_t lineNumber);
  bool failValue(std::string_view line, std::size_t lineNumber, int column, const Field* field, NumberStatus status);

  const TableOptions& options_;
  const FieldRules& rules_;
  Table& table_;
  bool dataSeen_;
  const bool part_;
  const bool plain_;
  bool firstLineChecked_ = false;
  // Blanks or tabs separate the data and no option says how: a decimal comma in any
  // later line is refused as in the first.
  bool softFile_ = false;
  std::optional<Pending> names_;
  std::optional<Pending> units_;
  std::size_t lines_ = 0;
  // The end of the text readLines() reads: the bytes after a line up to it may be loaded
  // (they are part of no field of the line).
  const char* textEnd_ = nullptr;
  Preamble preamble_;
  // Where each field of a data line goes, counted from 1 up to the last selected one:
  // a channel (0 the first), kTimeSlot, or kNoSlot; and the values of each channel.
  static constexpr int kNoSlot = -1;
  static constexpr int kTimeSlot = -2;
  bool planned_ = false;
  std::vector<int> slots_;
  std::vector<std::vector<double>*> into_;
  std::size_t expectedLines_ = 0;
  // No character of a number separates fields: a number's scan ends where the text of a
  // field that is not chosen would.
  bool numbersAreText_ = false;
  // A line's channel values (taken once the whole line has read), fields and states.
  std::vector<double> lineValues_;
  std::vector<Field> lineFields_;
  std::vector<char> lineFound_;
  std::vector<NumberStatus> lineStatus_;
  std::vector<std::size_t> leading_;
  std::size_t leadingTimes_ = 0;
  Failure failure_;
};

// Reads `rest`, whole lines after the first data line that `head` has read, in parts of
// about `step` bytes on every thread, and appends their values to `table` (head's) in
// file order, as head reading on would give them; head counts the lines read. False with
// `error` set at the first part that failed, its line counted in the whole text, the
// table then holding the values before the failure. Throws std::bad_alloc.
bool readInParts(std::string_view rest, const TableOptions& options, const FieldRules& rules, TableReading& head,
                 Table& table, std::size_t step, TableError& error);

}  // namespace tavelo
