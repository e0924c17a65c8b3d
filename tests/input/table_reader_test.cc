/*
 * Tests the reading of delimited text into a column of numbers, along with the title, names, units
 * and times found on the way, or into an error that says what went wrong. Small helpers build the
 * options, and tables of rows pair a text or a fixture file with options and an expected outcome;
 * one test body per table runs its rows through readTable. Further tests cover very long lines,
 * columns chosen by name, and name and unit lookups. Others take readTableSerial as the reference
 * that the plain reading and the reading in parts must match. The tests share only constant data,
 * so their order does not matter.
 */
#include "input/table_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/input/analysis_fixture.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

// Leaves every other option at its default, the name included, so the column is chosen by number
// alone. Numbers count from 1: column(2) on the line "1 2" yields 2.
TableOptions column(int number) {
  TableOptions options;
  options.column.number = number;
  return options;
}
// Leaves the number at its default, so the column can be settled only once the names are read.
// With the columns time, signal, temperature, named("temperature") resolves to 3.
TableOptions named(const char* name) {
  TableOptions options;
  options.column.name = name;
  return options;
}
// Takes the options by value and returns the changed copy, as the helpers below do, so calls nest
// without touching a caller's object: missing(withTime(column(2), 1), rule) sets three options in
// one expression. The time column is given by number here, with an empty name.
TableOptions withTime(TableOptions options, int time) {
  options.timeColumn = ColumnChoice{time, {}};
  return options;
}
// Changes only the mark, not the separators. Combining it with a separator list that holds a
// comma, as in separators(decimalComma(column(1)), ";,"), is expected to fail with kBadOptions,
// because one character cannot do both jobs.
TableOptions decimalComma(TableOptions options) {
  options.decimalComma = true;
  return options;
}
// An explicit list changes how runs are split. With "\t" given, "1\t\t3" has an empty second field
// and 3 in column 3; by default the two tabs act as one separator and 3 is in column 2. A
// separator may also be a character of several bytes, such as "\xC2\xA7".
TableOptions separators(TableOptions options, std::string chars) {
  options.separators = std::move(chars);
  return options;
}
// The rule settles what a data line gives when its field holds no number. kPrevious repeats the
// sample of the line before, or 0 on the first line, so "1,NA", "2,NA", "3,3" give 0, 0, 3 in
// column 2; kZero puts 0. Options that do not pass through here keep the default rule, under which
// the rows below expect an error.
TableOptions missing(TableOptions options, MissingRule rule) {
  options.missing = rule;
  return options;
}

// One input: a fixture file when `fixture` is set, else `text`.
std::string inputOf(const char* fixture, const std::string& text) {
  // A fixture name wins over the text, so rows that name one pass "" for the text. Inline rows
  // must pass nullptr, not "": only the null pointer selects the text, which may itself be empty.
  return fixture != nullptr ? test::analysisFixture(fixture) : text;
}

// Rows fill this by position, so a new member belongs at the end, with a default, or every row has
// to change. A row that stops early still checks the members it leaves out: it then expects no
// title, no names, no units and no times.
struct Case {
  const char* name;
  const char* fixture;
  std::string text;
  TableOptions options;
  std::vector<double> samples;
  // Set in every row, also where the column is chosen by name, so that the lookup itself is
  // tested: "ColumnByName" asks for temperature and expects 3.
  int column = 0;  // as resolved
  std::string title = {};
  std::vector<std::string> names = {};
  std::vector<std::string> units = {};
  std::vector<double> times = {};
};

// Carries no state and only ties the test body to its rows. The same name has to appear in TEST_P
// and in INSTANTIATE_TEST_SUITE_P, or the rows are not run against this body.
class ReadTable : public testing::TestWithParam<Case> {};

// Runs once per row and checks the whole outcome, not just the samples, so a row about separators
// also fails if a title or a names row appears where none is expected.
TEST_P(ReadTable, TakesTheColumnOfEveryDataLine) {
  const Case& c = GetParam();
  const TableResult result = readTable(inputOf(c.fixture, c.text), c.options);
  // Ends the row at a failed reading and prints the reader's own message, as the comparisons below
  // would say nothing useful about a table that was not completed.
  ASSERT_TRUE(result.ok()) << result.error.message;
  EXPECT_EQ(result.table.samples, c.samples);
  // Each data line gives exactly one sample, even when the missing rule had to supply it: "1 2",
  // "3", "5 6" count as three lines with the samples 2, 2, 6. Comment, header, blank and names
  // lines must not be counted.
  EXPECT_EQ(result.table.dataLines, c.samples.size());
  EXPECT_EQ(result.table.column, c.column);
  EXPECT_EQ(result.table.title, c.title);
  // The expected flag is derived from the title, so a row cannot describe a title line that was
  // seen but is empty; such a case needs a test of its own.
  EXPECT_EQ(result.table.titleSeen, !c.title.empty());
  EXPECT_EQ(result.table.names, c.names);
  EXPECT_EQ(result.table.units, c.units);
  // Compares doubles exactly, with no tolerance. The row for 6:00:00.001 therefore writes its time
  // as 21600.0 + 0.001, and the reader has to arrive at that very value.
  EXPECT_EQ(result.table.times, c.times);
}

// Field k holds k + 0.25, so a value tells which column it came from: column 399 must give 399.25.
// A reader that cut the line short would miss that column or take a part of its number.
const std::string kLongLine = [] {
  std::string line;
  for (int k = 1; k <= 400; ++k) line += std::to_string(k) + ".25 ";  // about 2400 characters
  return line;
}();

// Several rows turn on what a comma means when no option says so. "0,2576" has no blank or tab
// beside its comma, so it is two fields and column 2 is 2576. In "3, 1,5" the comma before a blank
// marks a CSV line, giving the fields 3, 1 and 5. Some literals are broken in two after a hex
// escape, as in "\x1a" "5 6", because the escape would otherwise take the digits that follow into
// its own value; keep those breaks when editing a row.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadTable,
    testing::Values(
        Case{"DecimalCommaWithSemicolons",
             "decimal_comma_semicolon.csv",
             "",
             decimalComma(column(2)),
             {0.2576, -0.5187, 0.125, 0.0},
             2,
             "",
             {"time", "signal"}},
        Case{"DecimalCommaWithTabs",
             "decimal_comma_tab.dat",
             "",
             decimalComma(column(2)),
             {0.2576, -0.5187, 0.75},
             2,
             "Pump housing"},
        Case{
            "QuotedCsvAndQuotedNamesRow", "quoted.csv", "", column(2), {0.5187, -0.25, 1.5}, 2, "", {"time", "signal"}},
        Case{"SpreadsheetNamesRow",
             "spreadsheet_header.csv",
             "",
             column(2),
             {1.5, -2.25, 0.125},
             2,
             "",
             {"time", "signal", "temperature"}},
        Case{
            "CommentLinesAnywhere", "comments.dat", "", column(2), {0.5, 0.75, -0.5}, 2, "Gearbox", {"time", "strain"}},
        Case{"ByteOrderMarkBeforeTheTitle",
             "bom_title.dat",
             "",
             column(2),
             {1.25, 1.31, 1.4},
             2,
             "Bridge test",
             {"time", "strain"},
             {"s", "m/m"}},
        Case{"ClockTimesAreData",
             "clock_time.csv",
             "",
             withTime(column(2), 1),
             {0.25, 0.5, -0.75, 1.0},
             2,
             "",
             {"time", "signal"},
             {},
             {0.0, 0.001, 0.002, 0.003}},
        Case{"LastLineWithoutLineFeed",
             "no_final_line_feed.dat",
             "",
             column(2),
             {1.5, 2.5, 3.5},
             2,
             "",
             {"time", "value"}},
        Case{"ColumnByName",
             "spreadsheet_header.csv",
             "",
             named("temperature"),
             {21.0, 21.0, 21.1},
             3,
             "",
             {"time", "signal", "temperature"}},
        Case{"ColumnByNameOfTheCLine",
             "short_line.dat",
             "",
             named("a"),
             {1, 3, 5, 7, 9, 11},
             2,
             "Strain",
             {"time", "a", "b"}},
        Case{"MissingPreviousTakesThePreviousLine",
             "na_field.csv",
             "",
             missing(column(2), MissingRule::kPrevious),
             {0.5, 0.5, 0.125},
             2,
             "",
             {"time", "signal"}},
        Case{"MissingZero",
             "empty_field.csv",
             "",
             missing(column(2), MissingRule::kZero),
             {0.5, 0.25, 0.0, 1.0},
             2,
             "",
             {"time", "signal", "temperature"}},
        Case{"MissingPreviousIsZeroOnTheFirstLine",
             nullptr,
             "1,NA\n2,NA\n3,3\n",
             missing(column(2), MissingRule::kPrevious),
             {0.0, 0.0, 3.0},
             2},
        Case{"MissingPreviousForAShortLine",
             nullptr,
             "1 2\n3\n5 6\n",
             missing(column(2), MissingRule::kPrevious),
             {2, 2, 6},
             2},
        Case{"LongLineIsReadWhole", nullptr, kLongLine + "\n" + kLongLine + "\n", column(399), {399.25, 399.25}, 399},
        // Line ends: LF, CR LF and a lone CR each end a line; Ctrl-Z ends the text.
        Case{"CarriageReturnLineFeed", nullptr, "T: Run 7\r\n1 2\r\n3 4\r\n", column(2), {2, 4}, 2, "Run 7"},
        Case{"LoneCarriageReturns", nullptr, "T: Run 7\r1 2\r3 4\r", column(2), {2, 4}, 2, "Run 7"},
        Case{"CtrlZEndsTheText",
             nullptr,
             "1 2\n3 4\n\x1a"
             "5 6\n",
             column(2),
             {2, 4},
             2},
        // Header lines: only T, C, U and S before a colon; the text after one optional blank.
        Case{"HeaderTextAfterTheColon",
             nullptr,
             "T:Bridge  \nU:  s m\n1 2\n",
             column(1),
             {1},
             1,
             "Bridge",
             {},
             {"s", "m"}},
        Case{"SpectrumFileReadsBack",
             nullptr,
             "T: Fast Fourier Transform\nS: sampling frequency = 100Hz\nC: frequency Mag\nU: *hertz* *unit*\n"
             "0.000e+000 1.500e+000\n5.000e+001 2.500e-001\n",
             column(2),
             {1.5, 0.25},
             2,
             "Fast Fourier Transform",
             {"frequency", "Mag"},
             {"*hertz*", "*unit*"}},
        Case{"HeaderLinesAfterDataAreSkippedNotRecorded",
             nullptr,
             "T: first\n1 2\nT: second\n3 4\n",
             column(2),
             {2, 4},
             2,
             "first"},
        Case{"LaterHeaderLineWins", nullptr, "C: a b\nC: x y\n1 2\n", named("y"), {2}, 2, "", {"x", "y"}},
        Case{"NamesRowReplacesTheCLine", nullptr, "C: a b\nx,y\n1,2\n", named("y"), {2}, 2, "", {"x", "y"}},
        // Separators: blanks and tabs in runs, each comma a field of its own.
        Case{"BlanksAroundCommas", nullptr, "  1 ,\t2 , 3\n4,5,6", column(3), {3, 6}, 3},
        Case{"LinesOfSeparatorsOnlyAreBlank", nullptr, "1,2\n,,\n \t \n3,4\n", column(2), {2, 4}, 2},
        Case{"ExplicitTabSeparatorKeepsEmptyCells",
             nullptr,
             "1\t\t3\n4\t5\t6\n",
             separators(column(3), "\t"),
             {3, 6},
             3},
        Case{"CommasBetweenDigitsWithoutBlanksAreCsv", nullptr, "0,2576\n1,5\n", column(2), {2576, 5}, 2},
        Case{"DecimalCommaLookAlikeWithExplicitSeparators",
             nullptr,
             "0,5\t1,25\n",
             separators(column(2), ",\t"),
             {5},
             2},
        Case{"DefaultTabsCollapse", nullptr, "1\t\t3\n4\t5\n", column(2), {3, 5}, 2},
        Case{"ExplicitSemicolonAndBlank", nullptr, "1; 2;3\n4 ;5; 6\n", separators(column(2), "; "), {2, 5}, 2},
        Case{"EmptyText", nullptr, "", column(1), {}, 1},
        // Names are split as the data are: blanks inside a name belong to it.
        Case{"NamesWithBlanksInCsv",
             nullptr,
             "t,raw signal,filtered,temp\n0,1,10,100\n1,2,20,200\n",
             named("filtered"),
             {10, 20},
             3,
             "",
             {"t", "raw signal", "filtered", "temp"}},
        Case{"SpreadsheetUnitsInNames",
             nullptr,
             "Time (s),Signal (V),Temp (C)\n0,1.5,20\n0.1,2.5,21\n",
             named("Signal (V)"),
             {1.5, 2.5},
             2,
             "",
             {"Time (s)", "Signal (V)", "Temp (C)"}},
        Case{"NameWithoutItsUnit",
             nullptr,
             "Time (s) , Signal (V),Temp (C)\n0,1.5,20\n0.1,2.5,21\n",
             named("Signal"),
             {1.5, 2.5},
             2,
             "",
             {"Time (s)", "Signal (V)", "Temp (C)"}},
        Case{"SemicolonExportWithDecimalComma",
             nullptr,
             "Zeit;Signal [V]\n0,0;1,5\n0,1;2,5\n",
             decimalComma(named("Signal [V]")),
             {1.5, 2.5},
             2,
             "",
             {"Zeit", "Signal [V]"}},
        Case{"OwnAnalysisFileReadBack",
             nullptr,
             "# tool: Tavelo\nfrequency [Hz],psd [unit^2/Hz],psd_db [dB(unit^2/Hz)]\n0,0.5,-3\n25,0.01,-20\n",
             named("psd"),
             {0.5, 0.01},
             2,
             "",
             {"frequency [Hz]", "psd [unit^2/Hz]", "psd_db [dB(unit^2/Hz)]"}},
        Case{"TabTableWithAnUnnamedIndex",
             nullptr,
             "\ttime\tsignal\n0\t0.0\t1.5\n1\t0.1\t2.5\n",
             named("signal"),
             {1.5, 2.5},
             3,
             "",
             {"", "time", "signal"}},
        Case{"CsvWithAnUnnamedIndex",
             nullptr,
             ",time,signal\n0,0.0,1.5\n",
             named("signal"),
             {1.5},
             3,
             "",
             {"", "time", "signal"}},
        Case{"TabNamesWithBlanks",
             nullptr,
             "time (s)\tsignal (V)\n0\t1\n",
             named("signal (V)"),
             {1},
             2,
             "",
             {"time (s)", "signal (V)"}},
        Case{"AlignedTabsInNamesAndData", nullptr, "a\t\tb\n1\t\t2\n", named("b"), {2}, 2, "", {"a", "b"}},
        Case{"BlankSeparatedDataSplitNamesAtBlanks",
             nullptr,
             "time signal\n0 1\n",
             named("signal"),
             {1},
             2,
             "",
             {"time", "signal"}},
        Case{"QuotedNamesInCsv",
             nullptr,
             " \"raw, signal\" , \"b\"\n1,2\n",
             named("raw, signal"),
             {1},
             1,
             "",
             {"raw, signal", "b"}},
        Case{"NumberInsideANameInCsv", nullptr, "t,gauge 2\n0,5\n", named("gauge 2"), {5}, 2, "", {"t", "gauge 2"}},
        Case{"CLineSplitAsTheCsvData",
             nullptr,
             "C: time,raw signal\nU: s,N m\n0,1\n",
             named("raw signal"),
             {1},
             2,
             "",
             {"time", "raw signal"},
             {"s", "N m"}},
        Case{"CLineOfBlanksInACsvFileSplitAtEverySeparator",
             nullptr,
             "C: time signal\nU: s V\n0,1\n",
             named("signal"),
             {1},
             2,
             "",
             {"time", "signal"},
             {"s", "V"}},
        Case{"NamesWithoutDataSplitAsTheyShow",
             nullptr,
             "time (s),raw signal\n",
             named("raw signal"),
             {},
             2,
             "",
             {"time (s)", "raw signal"}},
        Case{"MultiByteSeparator",
             nullptr,
             "x\xC2\xA7y\n1\xC2\xA7"
             "2\n3\xC2\xA7"
             "4\n",
             separators(named("y"), "\xC2\xA7"),
             {2, 4},
             2,
             "",
             {"x", "y"}},
        Case{"CommaBeforeABlankIsCsv", nullptr, "3, 1,5\n", column(3), {5}, 3},
        Case{"CommaBeforeABlankIsCsvInALaterLine", nullptr, "0 0\n3, 1,5\n", column(1), {0, 3}, 1},
        Case{"ClockTimesWithHours",
             nullptr,
             "6:00:00.000,1\n6:00:00.001,2\n",
             withTime(column(2), 1),
             {1, 2},
             2,
             "",
             {},
             {},
             {21600.0, 21600.0 + 0.001}},
        Case{"HeaderOnly",
             nullptr,
             "T: nothing yet\nC: time signal\n",
             named("signal"),
             {},
             2,
             "nothing yet",
             {"time", "signal"}}),
    test::RowName());

// Describes a reading that must fail. Unlike Case it has no defaults, so each row spells out the
// kind, the line and the full message.
struct ErrorCase {
  const char* name;
  const char* fixture;
  std::string text;
  TableOptions options;
  TableError::Kind kind;
  // Counted from 1 over all lines of the text. It is 0 when the failure belongs to no single line:
  // an unknown column name, bad options or an encoding that cannot be read.
  std::size_t line;
  // Compared whole, so a change of wording in the reader breaks the rows that quote it. A column
  // in the message is given by its number, also when it is the time column that failed.
  std::string message;
};

// A separate suite from ReadTable because its rows have another type and its body expects the
// opposite of success.
class ReadTableFails : public testing::TestWithParam<ErrorCase> {};

// Checks kind, line and message separately, so a failure shows whether the reader misjudged the
// cause, miscounted the lines or only worded the message differently.
TEST_P(ReadTableFails, NamesTheLineAndTheTextFound) {
  const ErrorCase& c = GetParam();
  const TableResult result = readTable(inputOf(c.fixture, c.text), c.options);
  // Stops if the reading succeeded, since there is then no error to compare.
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error.kind, c.kind);
  EXPECT_EQ(result.error.line, c.line);
  EXPECT_EQ(result.error.message, c.message);
}

using Kind = TableError::Kind;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadTableFails,
    testing::Values(
        ErrorCase{"NaN", "nan_field.csv", "", column(2), Kind::kNotNumber, 5,
                  "line 5: column 2 is \"NaN\", not a number"},
        ErrorCase{"NA", "na_field.csv", "", column(2), Kind::kNotNumber, 3, "line 3: column 2 is \"NA\", not a number"},
        ErrorCase{"EmptyField", "empty_field.csv", "", column(2), Kind::kNotNumber, 4,
                  "line 4: column 2 is empty, not a number"},
        ErrorCase{"ShortLine", "short_line.dat", "", column(3), Kind::kMissing, 7,
                  "line 7: column 3 is missing: the line has 2 fields"},
        ErrorCase{"TrailingText", nullptr, "1.5\n1.5abc\n", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"1.5abc\", not a number"},
        ErrorCase{"LineNumberCountsCommentsHeadersAndBlankLines", nullptr, "# c\nT: t\n\n1\r\n\r\n2\rx\n", column(1),
                  Kind::kNotNumber, 7, "line 7: column 1 is \"x\", not a number"},
        ErrorCase{"ClockTimeIsNoSignal", "clock_time.csv", "", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"0:00:00.000\", not a number"},
        ErrorCase{"TimeColumnNotANumber", nullptr, "0 1\nx 2\n", withTime(column(2), 1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"x\", not a number"},
        ErrorCase{"DecimalCommaTabsWithoutTheOption", "decimal_comma_tab.dat", "", column(2), Kind::kAmbiguous, 2,
                  "line 2: \"0,000\\x090,2576\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        ErrorCase{"DecimalCommaBlanksWithoutTheOption", nullptr, "C: t v\n0,5 1,25\n", column(2), Kind::kAmbiguous, 2,
                  "line 2: \"0,5 1,25\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        ErrorCase{"DecimalCommaSemicolonsWithoutTheOption", "decimal_comma_semicolon.csv", "", column(2),
                  Kind::kAmbiguous, 2,
                  "line 2: \"0,000;0,2576\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        ErrorCase{"PointWithDecimalComma", nullptr, "0,5\n1.5\n", decimalComma(column(1)), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"1.5\", not a number"},
        ErrorCase{"OutOfRange", nullptr, "1e999\n", column(1), Kind::kNotNumber, 1,
                  "line 1: column 1 is \"1e999\", out of range"},
        ErrorCase{"ControlCharactersShownEscaped", nullptr, "1\n2\x01\n", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"2\\x01\", not a number"},
        ErrorCase{"LongFieldCut", nullptr, "1\n" + std::string(100, 'x') + "\n", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"" + std::string(60, 'x') + "...\", not a number"},
        ErrorCase{"UnknownName", "spreadsheet_header.csv", "", named("sig"), Kind::kUnknownColumn, 0,
                  "no column named \"sig\"; the columns are: time, signal, temperature"},
        ErrorCase{"NameWithoutNames", nullptr, "1 2\n", named("sig"), Kind::kUnknownColumn, 0,
                  "no column named \"sig\"; the file names no columns"},
        ErrorCase{"NameInAnEmptyFile", nullptr, "", named("sig"), Kind::kUnknownColumn, 0,
                  "no column named \"sig\"; the file names no columns"},
        ErrorCase{"NoColumn", nullptr, "1\n", TableOptions{}, Kind::kBadOptions, 0, "a column is counted from 1"},
        // A decimal comma on any line of a file whose data are separated by tabs or blanks.
        ErrorCase{"DecimalCommaInALaterTabLine", nullptr, "Zeit\tWert\n0\t0\n0,001\t0,5\n0,002\t1\n", column(2),
                  Kind::kAmbiguous, 3,
                  "line 3: \"0,001\\x090,5\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        ErrorCase{"DecimalCommaInALaterBlankLine", nullptr, "0 0\n1 1\n2 2,5\n", column(1), Kind::kAmbiguous, 3,
                  "line 3: \"2 2,5\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        ErrorCase{"DecimalCommaWithAMissingMark", nullptr, "0,5\tNA\n", column(1), Kind::kAmbiguous, 1,
                  "line 1: \"0,5\\x09NA\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        ErrorCase{"DecimalCommaSemicolonsInline", nullptr, "0,0;1,5\n", column(2), Kind::kAmbiguous, 1,
                  "line 1: \"0,0;1,5\" reads as numbers with a decimal comma; say --decimal-comma, "
                  "or name the separators with --separator"},
        // A names row must name every field of the data, no more.
        ErrorCase{"FewerNamesThanFields", nullptr, "# c\na,b\n1,2,3\n", column(1), Kind::kNamesCount, 2,
                  "line 2: the names row has 2 names, but the first data line has 3 fields"},
        ErrorCase{"TwoNamesOneField", nullptr, "a\tb\n1\n", column(1), Kind::kNamesCount, 1,
                  "line 1: the names row has 2 names, but the first data line has 1 field"},
        ErrorCase{"MoreNamesThanFields", nullptr, "a,b,c\n1,2\n", column(1), Kind::kNamesCount, 1,
                  "line 1: the names row has 3 names, but the first data line has 2 fields"},
        ErrorCase{"ShortLineOfOneField", nullptr, "1 2\n3\n", column(2), Kind::kMissing, 2,
                  "line 2: column 2 is missing: the line has 1 field"},
        ErrorCase{"NanUpperCase", nullptr, "1\nNAN\n", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"NAN\", not a number"},
        // The time column is named when it fails, the first failing column when both do.
        ErrorCase{"TimeColumnAfterTheSignal", nullptr, "1 0\n2 x\n", withTime(column(1), 2), Kind::kNotNumber, 2,
                  "line 2: column 2 is \"x\", not a number"},
        ErrorCase{"BothFailTimeFirst", nullptr, "0 1\nx y\n", withTime(column(2), 1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"x\", not a number"},
        ErrorCase{"BothFailSignalFirst", nullptr, "0 1\nx y\n", withTime(column(1), 2), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"x\", not a number"},
        ErrorCase{"MissingTimeColumn", nullptr, "1\n", withTime(column(1), 2), Kind::kMissing, 1,
                  "line 1: column 2 is missing: the line has 1 field"},
        // What a message shows is valid UTF-8 with no control character.
        ErrorCase{"DeleteShownEscaped", nullptr, "1\n2\x7f\n", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"2\\x7f\", not a number"},
        ErrorCase{"EscapeAndStrayBytesShownEscaped", nullptr, "1\n\x1b[31m\xC3(\xC2\x9b\n", column(1), Kind::kNotNumber,
                  2, "line 2: column 1 is \"\\x1b[31m\\xc3(\\xc2\\x9b\", not a number"},
        ErrorCase{"Utf8KeptWhole", nullptr, "1\n\xC3\xA9t\xC3\xA9\n", column(1), Kind::kNotNumber, 2,
                  "line 2: column 1 is \"\xC3\xA9t\xC3\xA9\", not a number"},
        ErrorCase{"Utf8CutAtTheWidthShownEscaped", nullptr, "1\n" + std::string(59, 'x') + "\xC3\xA9yz\n", column(1),
                  Kind::kNotNumber, 2, "line 2: column 1 is \"" + std::string(59, 'x') + "\\xc3...\", not a number"},
        // UTF-16 is named, with or without its byte-order mark.
        ErrorCase{"Utf16LittleEndianWithMark", nullptr,
                  "\xFF\xFE"
                  "1\0,\0"
                  "2\0\n\0"s,
                  column(2), Kind::kEncoding, 0, "the file is UTF-16 text: convert it to UTF-8"},
        ErrorCase{"Utf16BigEndianWithMark", nullptr,
                  "\xFE\xFF\0"
                  "1"s,
                  column(1), Kind::kEncoding, 0, "the file is UTF-16 text: convert it to UTF-8"},
        ErrorCase{"Utf16WithoutMark", nullptr,
                  "1\0,\0"
                  "2\0\n\0"s,
                  column(2), Kind::kEncoding, 0, "the file is UTF-16 text: convert it to UTF-8"},
        ErrorCase{"Utf16BigEndianWithoutMark", nullptr,
                  "\0"
                  "1\0,\0"
                  "2"s,
                  column(2), Kind::kEncoding, 0, "the file is UTF-16 text: convert it to UTF-8"},
        ErrorCase{"UnknownNameShownEscaped", nullptr, "a\x1b[2J,b\0c,\xC3(\n1,2,3\n"s, named("z\x01"),
                  Kind::kUnknownColumn, 0, "no column named \"z\\x01\"; the columns are: a\\x1b[2J, b\\x00c, \\xc3("},
        ErrorCase{"CommaSeparatorWithDecimalComma", nullptr, "1\n", separators(decimalComma(column(1)), ";,"),
                  Kind::kBadOptions, 0, "the comma cannot separate fields when it is the decimal mark"}),
    test::RowName());

// The names row: only the first line that is not blank, a comment or a header line, and
// only when none of its fields is a number and one of them is more than a missing mark.
struct NamesRowCase {
  // Also the name of the row, so it says which property of the names row the text is about.
  const char* name;
  std::string text;
  // Empty when the first line is to be taken as data. An empty string inside the list is something
  // else: a column without a name that still holds its place.
  std::vector<std::string> names;
  // The samples of column 1, which show whether a line went to the names or to the data: a line of
  // words read as data adds a 0 here.
  std::vector<double> samples;
};

// Ties the names row texts to their test body; the options are the same for every row, so they are
// set in the body and not in NamesRowCase.
class NamesRow : public testing::TestWithParam<NamesRowCase> {};

// Looks at names and samples together, because a line wrongly taken as names would vanish from the
// samples, and one wrongly taken as data would add to them.
TEST_P(NamesRow, IsTheFirstLineWithoutNumbers) {
  const NamesRowCase& c = GetParam();
  // With kZero a word in column 1 becomes 0 instead of ending the reading, so a line of words
  // treated as data is visible in the result. "1\ntime\n" gives the samples 1 and 0, which proves
  // that the second line was not taken as a names row.
  const TableResult result = readTable(c.text, missing(column(1), MissingRule::kZero));
  ASSERT_TRUE(result.ok()) << result.error.message;
  EXPECT_EQ(result.table.names, c.names);
  EXPECT_EQ(result.table.samples, c.samples);
}

// A single number is enough to make a line data: "x 2" yields no names and the sample 0. "NA,nan,"
// has no number but nothing beyond missing marks either, so it is data as well. The line ",,"
// holds only separators and is passed over as blank, which leaves "time" as the first line that
// counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, NamesRow,
    testing::Values(NamesRowCase{"Words", "time,signal\n1,2\n", {"time", "signal"}, {1}},
                    NamesRowCase{"AfterCommentsAndBlankLines", "# x\n\n,,\ntime\n1\n", {"time"}, {1}},
                    NamesRowCase{"AWordBesideANumberIsData", "x 2\n1 2\n", {}, {0, 1}},
                    NamesRowCase{"MissingMarksOnlyAreData", "NA,nan,\n1,2,3\n", {}, {0, 1}},
                    NamesRowCase{"EmptyNameKeepsItsPlace", "time,,signal\n1,2,3\n", {"time", "", "signal"}, {1}},
                    NamesRowCase{"OnlyBeforeTheFirstDataLine", "1\ntime\n", {}, {1, 0}}),
    test::RowName());

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// Texts far beyond what the legacy rules could hold: read whole, with the right values.
TEST(ReadTableHuge, AMillionFieldsOnOneLine) {
  std::string line;
  // Field k holds k % 1000, followed by a tab when k is a multiple of 3 and by a comma otherwise,
  // so both separators occur throughout the line. append returns the string itself, which lets
  // push_back add the separator in the same statement.
  for (int k = 1; k <= 1000000; ++k) line.append(std::to_string(k % 1000)).push_back(k % 3 == 0 ? '\t' : ',');
  // Overwrites the separator after the last field instead of adding to it, so the line has exactly
  // 1000000 fields; the message checked at the end depends on that count.
  line.back() = '\n';
  // Two equal lines, so that each column must give its value twice and the line end after a
  // million fields must be found.
  const std::string text = line + line;
  // The first, the last but one and the last column, with the expected values 1, 999 and 0.
  for (const int column : {1, 999999, 1000000}) {
    // Inside this loop the name column means the int and hides the helper function, so the options
    // have to be filled member by member.
    TableOptions options;
    options.column.number = column;
    const TableResult result = readTable(text, options);
    ASSERT_TRUE(result.ok()) << result.error.message;
    // The parentheses matter: they build two elements of the same value, where braces would list
    // the two numbers as the elements.
    EXPECT_EQ(result.table.samples, std::vector<double>(2, column % 1000)) << column;
  }
  TableOptions beyond;
  beyond.column.number = 1000001;
  EXPECT_EQ(readTable(text, beyond).error.message, "line 1: column 1000001 is missing: the line has 1000000 fields");
}

TEST(ReadTableHuge, ANumberOfAHundredThousandDigits) {
  // 0.000...0001 followed by a long run of digits, scaled back by the exponent.
  const std::string digits = "1" + std::string(100000, '0');
  // The digits are a 1 and 100000 zeros. With the exponent e-100000 that is exactly 1, so the
  // first line must be read although its digits alone far exceed a double. The second line has no
  // exponent and is truly out of range.
  TableOptions options;
  options.column.number = 1;
  const TableResult result = readTable(digits + "e-100000\n" + digits + "\n", options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error.line, 2u);
  // The message quotes only the first 60 characters of the field, so its length stays bounded
  // however long the number is.
  EXPECT_EQ(result.error.message, "line 2: column 1 is \"" + digits.substr(0, 60) + "...\", out of range");
  EXPECT_EQ(result.table.samples, std::vector<double>{1.0});
}

// The signal stands before the time column here, so taking the time from the first column would
// give 1 and 2 instead of 0.5 and 0.75.
TEST(ReadTableByName, TheTimeColumnToo) {
  TableOptions options;
  options.column.name = "signal";
  options.timeColumn.name = "time";
  const TableResult result = readTable("signal,time\n1,0.5\n2,0.75\n", options);
  ASSERT_TRUE(result.ok()) << result.error.message;
  // The table reports the number that the name was resolved to, counted from 1.
  EXPECT_EQ(result.table.timeColumn, 2);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(result.table.times, (std::vector<double>{0.5, 0.75}));
  // Only the time name changes; the signal column is still found, so the error must come from the
  // time column. It has the same wording as for an unknown signal column.
  options.timeColumn.name = "t";
  EXPECT_EQ(readTable("signal,time\n1,0.5\n", options).error.message,
            "no column named \"t\"; the columns are: signal, time");
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// The lookups take a column number counted from 1 and answer with an empty string where there is
// nothing to return, so callers need no range check first.
TEST(ColumnNameAndUnit, AreEmptyWhereTheFileGivesNone) {
  TableOptions options;
  options.column.number = 1;
  // Column 1 is the one read, yet the names and units of both columns are in the table, so column
  // 2 can be looked up as well.
  const Table table = readTable(test::analysisFixture("bom_title.dat"), options).table;
  EXPECT_EQ(columnName(table, 2), "strain");
  EXPECT_EQ(columnUnit(table, 2), "m/m");
  EXPECT_EQ(columnName(table, 1), "time");
  // The file has two columns; 0 lies just below the range, 3 just above it, and -1 must not be
  // turned into a huge index.
  for (const int column : {0, 3, -1}) {
    EXPECT_EQ(columnName(table, column), "") << column;
    EXPECT_EQ(columnUnit(table, column), "") << column;
  }
  // A text without header lines or a names row: column 1 exists in the data, but has neither name
  // nor unit.
  const Table bare = readTable("1 2\n", options).table;
  EXPECT_EQ(columnName(bare, 1), "");
  EXPECT_EQ(columnUnit(bare, 1), "");
}

}  // namespace
}  // namespace tavelo

#include "tests/input/table_results.h"

namespace tavelo {
namespace {

// The texts of the names, decimal-comma, separator and encoding rules: the reading in
// parts of every size and the plain reading of every line give exactly the serial one.
TEST(ReadTablePaths, AgreeOnTheNamesSeparatorAndEncodingRules) {
  // Forty plain lines of an index, a tab and half the index, such as "3\t1.500000". Placed around
  // a special line, they move it away from the start, where a reading in parts could treat it
  // differently from the serial one.
  const std::string many = [] {
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += std::to_string(i) + "\t" + std::to_string(i * 0.5) + "\n";
    return lines;
  }();
  // Not all of these can be read: one has fewer names than fields, one starts with a UTF-16 mark,
  // and one has a decimal comma in the middle. That is intended here, as the readings must agree
  // on the error, its line and its message as much as on the values.
  const std::vector<std::string> texts = {
      "t,raw signal,filtered,temp\n0,1,10,100\n1,2,20,200\n2,3,30,300\n",
      "\ttime\tsignal\n0\t0.0\t1.5\n1\t0.1\t2.5\n2\t0.2\t3.5\n",
      "Zeit\tWert\n" + many + "0,001\t0,5\n" + many,
      "0 0\n" + many + "3, 1,5\n" + many,
      "a,b\n1,2,3\n" + many,
      "time [ms],x\n" + many,
      "x\xC2\xA7y\n1\xC2\xA7"
      "2\n3\xC2\xA7"
      "4\n",
      "1\r2\r3\r4,5\r6\r\r7\r",
      "\xFF\xFE" + many,
      "1\x1b\n" + many,
      "6:00:00.000,1\n6:00:00.001,2\n6:00:00.002,x\n",
  };
  std::vector<TableOptions> optionSets;
  // Four option sets for each rule make eight in all. A field that ends the reading under kError
  // is replaced under kZero, which lets the same text be compared further on.
  for (const MissingRule rule : {MissingRule::kError, MissingRule::kZero}) {
    optionSets.push_back(missing(column(2), rule));
    optionSets.push_back(missing(withTime(column(2), 1), rule));
    // Just one text has a y in its names row; on the others this set asks for a column they do not
    // name, and so compares failures.
    optionSets.push_back(missing(named("y"), rule));
    optionSets.push_back(missing(separators(column(2), "\xC2\xA7"), rule));
  }
  // Index loops, not range loops, because the two indexes go into the label that identifies a
  // failing pair.
  for (std::size_t t = 0; t < texts.size(); ++t) {
    for (std::size_t o = 0; o < optionSets.size(); ++o) {
      // The reference for this text and these options, computed once and compared with four other
      // readings: the plain one and one for each part size.
      const TableResult serial = readTableSerial(texts[t], optionSets[o]);
      const std::string where = "text " + std::to_string(t) + " options " + std::to_string(o);
      test::expectSameTableResult(readTablePlain(texts[t], optionSets[o]), serial, where + " plain");
      // The outcome must not depend on where a part ends, so three sizes put the ends at different
      // places. The explicit std::size_t gives the list the type that the loop variable has.
      for (const std::size_t part : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        const TableResult parts = readTable(texts[t], optionSets[o], part);
        test::expectSameTableResult(parts, serial, where + " parts of " + std::to_string(part));
      }
    }
  }
}

// A text of lone carriage returns reads line by line, however long (the speed is in
// bench/), in every path.
TEST(ReadTableLineEnds, LoneCarriageReturnsInALongText) {
  std::string text = "t,v\r";
  std::vector<double> expected;
  for (int i = 0; i < 20000; ++i) {
    // Every thousandth line ends in CR LF and the others in a lone CR, so the 20000 lines hold 20
    // pairs that must each count as one line end.
    text += std::to_string(i) + "," + std::to_string(i % 7) + (i % 1000 == 999 ? "\r\n" : "\r");
    expected.push_back(i % 7);
  }
  // Choosing by name makes the first line, "t,v", matter: it has to be recognised as the names row
  // although it ends in a lone CR.
  TableOptions options = named("v");
  const TableResult serial = readTableSerial(text, options);
  ASSERT_TRUE(serial.ok()) << serial.error.message;
  // Anchors the serial reading to known values first; without this the two comparisons below would
  // only show that the readings agree, not that they are right.
  EXPECT_EQ(serial.table.samples, expected);
  test::expectSameTableResult(readTable(text, options, 4096), serial, "parts");
  test::expectSameTableResult(readTablePlain(text, options), serial, "plain");
  text += "x,y\r";
  EXPECT_EQ(readTableSerial(text, options).error.message, "line 20002: column 2 is \"y\", not a number");
}

// The time column's printed decimals, the finest over its values.
TEST(ReadTableTimes, KeepTheMostPrintedDecimals) {
  // The values print 2, 4 and 5 decimals. 1e-5 has no digits after a point, but its exponent moves
  // the last digit to the fifth decimal, and the largest of the three counts.
  const TableResult result = readTable("0.00,1\n0.0025,2\n1e-5,3\n", withTime(column(2), 1));
  ASSERT_TRUE(result.ok()) << result.error.message;
  EXPECT_EQ(result.table.timeDecimals, 5);
  // In clock times only the digits after the point of the seconds count, which is one in both
  // values here.
  EXPECT_EQ(readTable("0:00:01.5,1\n0:00:02.0,2\n", withTime(column(2), 1)).table.timeDecimals, 1);
}

}  // namespace
}  // namespace tavelo
