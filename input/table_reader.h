#pragma once

// readTable: the chosen columns (one or several channels, and a time column) of a whole
// data text under the analysis mode's rules.
//
// The text (the bytes of a file or of standard input, already in memory) is read as
// lines:
// - a text that begins with a UTF-16 byte-order mark, or with NUL bytes every other byte,
//   is refused as UTF-16 (kEncoding);
// - a UTF-8 byte-order mark at the start is ignored; the first Ctrl-Z (code 26) ends the
//   text, as it does in the legacy rules, so a file with an old end-of-file mark reads
//   the same in both modes;
// - a line ends at a line feed, a carriage return and line feed pair, or a carriage
//   return alone (a file from an old system is not one long line); a line has any
//   length, and the last line counts without a line end. Lines are numbered from 1 in
//   the file as these line ends count them;
// - a line whose first character other than blanks and tabs is '#' is a comment;
// - a header line is T, C, U or S, a colon, and its text, which follows the colon and
//   one optional blank (trailing blanks dropped): T is the title, C the column names
//   and U the units; S (the sampling-frequency line of a spectrum file) carries nothing.
//   Only the upper-case letters count, so a time such as 1:02:03 is data. Header lines
//   are never data; those before the first data line are recorded, a later one of the
//   same key replacing an earlier one;
// - a line with no field that holds text (empty, or separators only) is blank;
// - every other line is a data line, except that the first such line, before any data
//   line, is the column-names row when none of its names is a number and one is more
//   than a missing-value mark (a spreadsheet's "time,signal"). It replaces the names of a
//   C line before it, and a C line after it replaces it.
// - an instrument's export may put lines of metadata above the names row ("Model,XYZ",
//   "Sample Interval,1e-4", then "Time,CH1,CH2", then the data): the preamble. When the
//   first line whose fields all read as numbers (or clock times, or are empty or missing
//   marks; or as numbers with a decimal comma) is the third line with text or later, the
//   names row is the last line above it with as many fields (split as the data splits),
//   or the line above that one when it is a row of units in brackets ("(ms),(V)", giving
//   the units as a U line does); the lines above the names row (or above that first
//   data line, when none has as many fields) are the preamble, skipped and counted. There is none when that names row
//   is the first line with text or holds a number (a data line with a text column), when a header line comes above that
//   data line, or when no such data line is among the first kPreambleSearch lines: those files read by the rules above
//   alone. `skip` gives the preamble's length instead. A preamble line that gives the sampling interval or rate gives
//   preambleFrequency (table_preamble.h), the first such line.
// Fields are cut by the separator rules of table_fields.h; numbers are read by those of
// table_number.h (a time column also takes clock times).
//
// The names row, the C line and the U line are split as the first data line separates
// its fields, so that names may hold blanks ("Time (s),Signal (V)", "raw signal"): at its
// hard separators when it has one (blanks and tabs around a name dropped), else at each
// tab when no blank separates its fields (an empty first name, as a table's unnamed
// index column, keeps its place; when that does not give the data's field count, runs
// of tabs count as one), else at every separator. A names row whose count then differs
// from the first data line's fields is an error (kNamesCount) naming both counts; a C
// or U line that does not match is split at every separator, as in the legacy rules.
// Without a data line, the names are split as their own text shows: at hard separators
// when it has one, else at tabs when it has one, else at every separator.
//
// A selected field (of any channel, or the time column) that is no number, or beyond the
// end of its line, is an error that names the line and the field found, the first such
// field of the line, unless `missing` says what stands in for it (in each channel, its
// own previous value or zero). A column chosen twice, for two channels or for a channel
// and the time column, is an error naming it (kRepeatedColumn).
//
// With the default separators, a decimal comma is refused (kAmbiguous, with its line):
// read with the comma as a separator it would give the digits after the comma, a
// plausible and wrong signal. It is a first data line whose fields, separated by blanks,
// tabs or semicolons, all read as numbers with a decimal comma ("0,000<tab>0,2576",
// "0,0;1,5"), and any later line with a comma between two digits in a file whose first
// data line has fields separated by blanks or tabs alone. Commas without blanks
// ("0,2576"), and a comma with a blank after it ("3, 1,5"), are plain CSV.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

// What stands for a selected field that holds no number or is missing.
enum class MissingRule {
  kError,     // the read fails, naming the line
  kPrevious,  // the value of the previous data line, 0 on the first (the legacy rule)
  kZero,
};

// A column by its number (counted from 1) or, when `name` is not empty, by its name.
struct ColumnChoice {
  int number = 0;
  std::string name;
  bool chosen() const { return number > 0 || !name.empty(); }
};

struct TableOptions {
  std::string separators;  // empty: the mode's own (see table_fields.h)
  bool decimalComma = false;
  MissingRule missing = MissingRule::kError;
  ColumnChoice column;                    // the first (or only) channel
  std::vector<ColumnChoice> moreColumns;  // further channels, in the order given
  // Every column but the time column, in file order, once the names row or the first
  // data line shows how many there are; column and moreColumns are then left empty.
  bool allColumns = false;
  ColumnChoice timeColumn;  // a column read as times; none when not chosen
  // The lines of the preamble, counted from the first line of the text; none: found as
  // the rule above says.
  std::optional<std::size_t> skip;
};

// The lines searched for the first data line below a preamble: a longer preamble needs
// `skip`, and the stream holds no more than these lines before it reads.
inline constexpr std::size_t kPreambleSearch = 1000;

struct Table {
  std::string title;
  bool titleSeen = false;
  std::vector<std::string> names;  // from the C line or the names row
  std::vector<std::string> units;  // from the U line
  int column = 0;                  // the first channel's column, counted from 1
  int timeColumn = 0;              // 0 without one
  std::vector<double> samples;     // the first channel: one per data line, in file order
  std::vector<int> moreColumns;    // the further channels' columns, counted from 1
  // One vector per further channel, one value per data line.
  std::vector<std::vector<double>> moreSamples;
  std::vector<double> times;       // the time column's values, when one was chosen
  std::size_t dataLines = 0;       // the data lines taken
  int timeDecimals = 0;            // the most decimals of a time read, 0 at least (printedDecimals)
  std::size_t preambleLines = 0;   // the lines above the names row that were skipped
  double preambleFrequency = 0.0;  // hertz, from the preamble's sampling interval or rate; 0: none

  std::size_t channelCount() const { return 1 + moreColumns.size(); }
};

// The columns (counted from 1) of every channel, the first one first.
std::vector<int> channelColumns(const Table& table);
// The values of channel i (0 the first).
std::span<const double> channelSamples(const Table& table, std::size_t i);

// The name and the unit of a column (counted from 1), from the C line or names row and
// the U line; empty when the file gives none for it.
std::string_view columnName(const Table& table, int column);
std::string_view columnUnit(const Table& table, int column);

struct TableError {
  enum class Kind {
    kNone,
    kNotNumber,       // a selected field is no number (or out of range)
    kMissing,         // a data line ends before a selected column
    kUnknownColumn,   // no column of that name, or more than one
    kAmbiguous,       // a data line has decimal commas, and no decimal comma was said
    kNamesCount,      // the names row has more or fewer names than the data have fields
    kEncoding,        // the text is UTF-16
    kBadOptions,      // a column below 1, or a separator set that cannot work
    kRepeatedColumn,  // a column chosen for two channels, or for a channel and the time column
    kNoMemory,        // "Could not allocate memory."
  };
  Kind kind = Kind::kNone;
  std::size_t line = 0;  // the line of the file, for kNotNumber and kMissing
  std::string message;   // for example: line 5001: column 2 is "NA", not a number
};

struct TableResult {
  Table table;
  TableError error;
  bool ok() const { return error.kind == TableError::Kind::kNone; }
};

// Reads the chosen channels (and time column) of every data line of `text`. On failure
// the table holds what was read before it. Never throws: a lack of memory is kNoMemory.
//
// readTable reads a large text after its first data line in parts on every thread and
// joins them in file order; readTableSerial takes one line after the other. Both give
// the same result: the serial one is the reference. `partBytes` (for tests) sets the
// size of the parts and makes even a small text read in parts. Both take a common data
// line (unquoted fields, the selected ones plain numbers) in one pass; readTablePlain
// cuts every line into fields and then reads them, the reference of that fast path.
TableResult readTable(std::string_view text, const TableOptions& options, std::size_t partBytes = 0);
TableResult readTableSerial(std::string_view text, const TableOptions& options);
TableResult readTablePlain(std::string_view text, const TableOptions& options);

}  // namespace tavelo
