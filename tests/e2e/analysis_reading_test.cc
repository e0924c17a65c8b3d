// The analysis mode's reading rules end to end: each real-looking fixture gives the
// spectrum of the samples a careful reader takes from it (the same rows as a plain file of
// those samples), or one clear message, exit status 1 and no file; and the five-field run
// of the same file stays what the independent legacy computation says, byte for byte.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

std::string sourceFile(const std::string& relative) { return std::string(TAVELO_SOURCE_DIR) + "/" + relative; }
std::string fixture(const std::string& name) { return sourceFile("tests/input/data/analysis/" + name); }

// The analysis file's rows after its header row (whose units come from the file), and the value of one of its '# key:
// value' lines.
std::string rowsOf(const std::string& text) {
  // The leading line feed ties the match to the start of a line, so text inside a '#' line cannot
  // be taken for the header row. It also means that the header row must have at least one line
  // before it.
  const std::size_t at = text.find("\nfrequency [Hz]");
  // The search starts one past `at`, because `at` is itself a line feed: starting there would find
  // it again and leave the header row among the rows. A missing header row passes its npos on to
  // `end`.
  const std::size_t end = at == std::string::npos ? at : text.find('\n', at + 1);
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}
// Returns the value of the first line that matches. The ": " after the key keeps "column" from
// matching "# column name: ". A missing line gives "(none)", so an expected empty value, as for a
// file without a title, still demands that the line is there.
std::string keyOf(const std::string& text, const std::string& key) {
  const std::string start = "# " + key + ": ";
  const std::size_t at = text.find(start);
  if (at == std::string::npos) return "(none)";
  // If the last line has no line feed, `end` is npos and the length below comes out far too large;
  // substr cuts it at the end of the text, so the value is still whole.
  const std::size_t end = text.find('\n', at);
  return text.substr(at + start.size(), end - at - start.size());
}

// No detrend and the plain spectrum: a lost, added or changed sample shows in every row.
const std::vector<std::string> kPlain = {"--format=csv", "--detrend=none", "--scaling=spectrum"};

// One row of the table, filled by position. A successful case can stop at the last value that
// differs from the defaults; one that names a unit must spell out the empty message and status 0
// before it, as ByteOrderMarkBeforeTheTitle does.
struct ReadingCase {
  const char* name;
  const char* fixture;
  std::vector<std::string> options;  // besides kPlain, with the column and frequency
  std::vector<double> samples;       // what the reader must take; empty: the run fails
  std::string title = {};
  std::string columnName = {};
  // Compared as text with the file's own line and also passed as -f to the plain run, so it must
  // be written the way the program prints it, "2000" and not "2000.0".
  std::string frequency = "1000";  // the sampling frequency the file must state
  std::string message = {};        // when it fails: the whole standard error
  // The table uses 1 for a file that cannot be read as asked and 2 for an option value that is
  // itself invalid.
  int exitStatus = 0;
  // The default is what the program states when it takes no unit from the file. A unit inside a
  // column name does not count: "Signal (V)" is expected with this default.
  std::string unit = "unit";
};

class AnalysisReading : public testing::TestWithParam<ReadingCase> {};

// Runs the program twice, on the fixture with the case's options and on a one-column file made
// from c.samples, and compares the rows as text. The expected spectrum is not stored anywhere:
// what is tested is the reading, with the program's own computation on both sides. A failing case
// ends before the second run.
TEST_P(AnalysisReading, GivesTheSpectrumOfTheRightSamplesOrOneClearMessage) {
  const ReadingCase& c = GetParam();
  TempDir dir;
  // The result must not exist before the run, or the check that a failed run leaves no file would
  // prove nothing.
  const std::string output = dir.file("result.csv");
  std::vector<std::string> arguments = kPlain;
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.insert(arguments.end(), {fixture(c.fixture), output});
  const auto run = runProgram(taveloBinary(), arguments);
  // A wrong status ends the test here, since the checks after it assume that the run went as the
  // case says.
  ASSERT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  if (c.exitStatus != 0) {
    // The whole text is compared, so a second message or a warning beside the expected one fails
    // too.
    EXPECT_EQ(run.standardError, "tavelo: " + c.message + "\n");
    EXPECT_FALSE(readFile(output).exists);
    return;
  }
  EXPECT_EQ(run.standardError, "");
  const std::string result = readFile(output).bytes;

  std::string plain;
  char buffer[64];
  for (const double value : c.samples) {
    // Seventeen significant digits read back to the same double, so the plain run works on the
    // same values as a fixture read correctly. The longest such text takes 24 characters, as in
    // -2.2250738585072014e-308, so 64 bytes are ample.
    std::snprintf(buffer, sizeof buffer, "%.17g\n", value);
    plain += buffer;
  }
  const std::string plainOutput = dir.file("plain.csv");
  std::vector<std::string> plainArguments = kPlain;
  // The samples are the plain file's only column, hence -c 1 whatever the case selects. For a
  // from-column case, -f here is the number that the time column has to yield.
  plainArguments.insert(plainArguments.end(),
                        {dir.write("plain.dat", plain), plainOutput, "-c", "1", "-f", c.frequency});
  ASSERT_EQ(runProgram(taveloBinary(), plainArguments).exitStatus, 0);
  const std::string expected = readFile(plainOutput).bytes;

  // rowsOf gives an empty text when it finds no header row; without this check two such results
  // would compare equal and the test would pass on nothing.
  ASSERT_NE(rowsOf(expected), "");
  EXPECT_EQ(rowsOf(result), rowsOf(expected));
  // The header lines are checked against the case because rowsOf drops them, and the plain file
  // has no title, name or unit to compare them with.
  EXPECT_EQ(keyOf(result, "samples used"), std::to_string(c.samples.size()));
  EXPECT_EQ(keyOf(result, "sampling frequency [Hz]"), c.frequency);
  EXPECT_EQ(keyOf(result, "title"), c.title);
  EXPECT_EQ(keyOf(result, "column name"), c.columnName);
  EXPECT_EQ(keyOf(result, "unit"), c.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisReading,
    testing::Values(
        ReadingCase{"DecimalCommaSemicolon",
                    "decimal_comma_semicolon.csv",
                    {"--decimal-comma", "-c", "2", "-f", "1000"},
                    {0.2576, -0.5187, 0.125, 0.0},
                    "",
                    "signal"},
        ReadingCase{"DecimalCommaTab",
                    "decimal_comma_tab.dat",
                    {"--decimal-comma", "-c", "2", "-f", "1000"},
                    {0.2576, -0.5187, 0.75},
                    "Pump housing",
                    ""},
        ReadingCase{"QuotedFields", "quoted.csv", {"-c", "2", "-f", "1000"}, {0.5187, -0.25, 1.5}, "", "signal"},
        ReadingCase{"SpreadsheetHeaderRow",
                    "spreadsheet_header.csv",
                    {"-c", "2", "-f", "1000"},
                    {1.5, -2.25, 0.125},
                    "",
                    "signal"},
        ReadingCase{
            "CommentLines", "comments.dat", {"-c", "2", "-f", "10"}, {0.5, 0.75, -0.5}, "Gearbox", "strain", "10"},
        ReadingCase{"ByteOrderMarkBeforeTheTitle",
                    "bom_title.dat",
                    {"-c", "2", "-f", "100"},
                    {1.25, 1.31, 1.4},
                    "Bridge test",
                    "strain",
                    "100",
                    "",
                    0,
                    "m/m"},
        ReadingCase{"LastLineWithoutLineFeed",
                    "no_final_line_feed.dat",
                    {"-c", "2", "-f", "10"},
                    {1.5, 2.5, 3.5},
                    "",
                    "value",
                    "10"},
        ReadingCase{"ClockTimeIsData",
                    "clock_time.csv",
                    {"-c", "2", "-f", "from-column:1"},
                    {0.25, 0.5, -0.75, 1.0},
                    "",
                    "signal"},
        ReadingCase{"FrequencyFromTheTimeColumn",
                    "regular_time.csv",
                    {"-c", "signal", "-f", "from-column:1"},
                    {1, 2, 3, 4, 5},
                    "",
                    "signal"},
        ReadingCase{"ColumnByName",
                    "spreadsheet_header.csv",
                    {"--column=temperature", "-f", "1000"},
                    {21.0, 21.0, 21.1},
                    "",
                    "temperature"},
        ReadingCase{"MissingAsPrevious",
                    "na_field.csv",
                    {"--missing=previous", "-c", "2", "-f", "1000"},
                    {0.5, 0.5, 0.125},
                    "",
                    "signal"},
        ReadingCase{"MissingAsZero",
                    "empty_field.csv",
                    {"--missing=zero", "-c", "2", "-f", "1000"},
                    {0.5, 0.25, 0.0, 1.0},
                    "",
                    "signal"},
        ReadingCase{"NotANumber",
                    "nan_field.csv",
                    {"-c", "2", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "line 5: column 2 is \"NaN\", not a number",
                    1},
        ReadingCase{"NotAvailable",
                    "na_field.csv",
                    {"-c", "signal", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "line 3: column 2 is \"NA\", not a number",
                    1},
        ReadingCase{"EmptyField",
                    "empty_field.csv",
                    {"-c", "2", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "line 4: column 2 is empty, not a number",
                    1},
        ReadingCase{"ShortLine",
                    "short_line.dat",
                    {"-c", "3", "-f", "10"},
                    {},
                    "",
                    "",
                    "",
                    "line 7: column 3 is missing: the line has 2 fields",
                    1},
        ReadingCase{"UnknownColumnName",
                    "spreadsheet_header.csv",
                    {"-c", "volts", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "no column named \"volts\"; the columns are: time, signal, temperature",
                    1},
        ReadingCase{"IrregularTimeColumn",
                    "irregular_time.csv",
                    {"-c", "2", "-f", "from-column:1"},
                    {},
                    "",
                    "",
                    "",
                    "the spacing of column 1 (\"time\") varies by more than 0.1%: steps from 0.0009999999999999996 to "
                    "0.0015",
                    1},
        // Names with blanks and units, split as the data are.
        ReadingCase{"NamesWithBlanks",
                    "names_with_blanks.csv",
                    {"-c", "filtered", "-f", "1000"},
                    {10, 20, 30, 40},
                    "",
                    "filtered"},
        ReadingCase{"LoggerNamesWithUnits",
                    "logger_units.csv",
                    {"-c", "Signal (V)", "-f", "from-column:1"},
                    {0.5, -0.25, 0.75, 1.5},
                    "",
                    "Signal (V)"},
        ReadingCase{"LoggerNameWithoutItsUnit",
                    "logger_units.csv",
                    {"-c", "Signal", "-f", "1000"},
                    {0.5, -0.25, 0.75, 1.5},
                    "",
                    "Signal (V)"},
        ReadingCase{"SemicolonExportWithUnits",
                    "semicolon_export.csv",
                    {"--decimal-comma", "-c", "Signal [V]", "-f", "from-column:1"},
                    {1.5, -0.25, 0.125, 2},
                    "",
                    "Signal [V]"},
        ReadingCase{"UnnamedIndexColumn",
                    "unnamed_index.tsv",
                    {"-c", "signal", "-f", "from-column:2"},
                    {1.5, 2.5, -1, 0.5},
                    "",
                    "signal",
                    "2000"},
        ReadingCase{"TimeColumnInMilliseconds",
                    "time_in_ms.csv",
                    {"-c", "signal", "-f", "from-column:1"},
                    {1, 2, 3, -4},
                    "",
                    "signal",
                    "2000",
                    "",
                    0,
                    "V"},
        ReadingCase{"SeparatorOfTwoBytes",
                    "section_separated.txt",
                    {"--separator=\xC2\xA7", "-c", "2", "-f", "1000"},
                    {2, 4, 6, 8},
                    "",
                    "y"},
        ReadingCase{"NamesRowShorterThanTheData",
                    "names_short.csv",
                    {"-c", "2", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "line 1: the names row has 2 names, but the first data line has 3 fields",
                    1},
        ReadingCase{"DecimalCommaOnALaterLine",
                    "decimal_comma_later.dat",
                    {"-c", "2", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "line 3: \"0,001\\x090,5\" reads as numbers with a decimal comma; say --decimal-comma, or name "
                    "the separators with --separator",
                    1},
        ReadingCase{"FrequencyWithAUnit",
                    "regular_time.csv",
                    {"-c", "2", "-f", "1kHz"},
                    {},
                    "",
                    "",
                    "",
                    "invalid value '1kHz' for --frequency; see 'tavelo --help'",
                    2},
        ReadingCase{"FrequencyWithAThousandsComma",
                    "regular_time.csv",
                    {"-c", "2", "-f", "1,000"},
                    {},
                    "",
                    "",
                    "",
                    "invalid value '1,000' for --frequency; see 'tavelo --help'",
                    2},
        ReadingCase{"FractionalColumn",
                    "regular_time.csv",
                    {"-c", "2.7", "-f", "1000"},
                    {},
                    "",
                    "",
                    "",
                    "invalid value '2.7' for --column; see 'tavelo --help'",
                    2}),
    test::RowName());

// Tavelo's own analysis file read back: its names hold blanks and units, so "psd" is the
// density column, not the decibel one beside it.
TEST(AnalysisReadingBack, TakesThePsdColumnOfItsOwnFile) {
  TempDir dir;
  const std::string first = dir.file("first.csv");
  ASSERT_EQ(
      runProgram(taveloBinary(), {"--format=csv", "-c", "2", "-f", "1000", fixture("spreadsheet_header.csv"), first})
          .exitStatus,
      0);
  const std::string back = dir.file("back.csv");
  // The lookup by name has to match "psd" to "psd [unit^2/Hz]", leaving the unit out. The -f value
  // is arbitrary: the test looks at which column was taken, not at the rows.
  const auto run = runProgram(taveloBinary(), {"--format=csv", "-c", "psd", "-f", "10", first, back});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string text = readFile(back).bytes;
  // The column's number is stated even though it was chosen by name, so this tells the density
  // column from the one beside it.
  EXPECT_EQ(keyOf(text, "column"), "2");
  EXPECT_EQ(keyOf(text, "column name"), "psd [unit^2/Hz]");
}

// The five-field run reads the same fixtures by the legacy rules, exactly as the
// independent legacy computation does; where that one refuses the file, so does the run.
struct LegacyCase {
  const char* name;
  const char* fixture;
  const char* column;
};

class LegacyReadingOfTheSameFiles : public testing::TestWithParam<LegacyCase> {};

// Gives the same fixture, column and frequency to the program and to the Python computation. No
// expected outcome is listed per case: the reference's exit status decides whether the run has to
// fail or to match.
TEST_P(LegacyReadingOfTheSameFiles, IsByteIdenticalToTheLegacyReference) {
  const LegacyCase& c = GetParam();
  TempDir dir;
  const std::string output = dir.file("out.txt");
  const std::string expected = dir.file("expected.txt");
  const auto run = runProgram(taveloBinary(), {fixture(c.fixture), output, c.column, "1000", "x"});
  const auto reference =
      test::runPython(sourceFile("tests/e2e/reference_spectrum.py"), {fixture(c.fixture), expected, c.column, "1000"});
  // Any nonzero status of the reference counts as a refusal, and the program must then refuse with
  // status 1 and leave no file.
  if (reference.exitStatus != 0) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("Column number error."), std::string::npos) << run.standardError;
    EXPECT_FALSE(readFile(output).exists);
    return;
  }
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  // Makes sure that the comparison below is against a result the reference really wrote.
  ASSERT_TRUE(readFile(expected).exists);
  EXPECT_EQ(readFile(output).bytes, readFile(expected).bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyReadingOfTheSameFiles,
                         testing::Values(LegacyCase{"DecimalCommaSemicolon", "decimal_comma_semicolon.csv", "2"},
                                         LegacyCase{"DecimalCommaTab", "decimal_comma_tab.dat", "2"},
                                         LegacyCase{"QuotedFields", "quoted.csv", "2"},
                                         LegacyCase{"SpreadsheetHeaderRow", "spreadsheet_header.csv", "2"},
                                         LegacyCase{"CommentLines", "comments.dat", "2"},
                                         LegacyCase{"ByteOrderMarkBeforeTheTitle", "bom_title.dat", "2"},
                                         LegacyCase{"LastLineWithoutLineFeed", "no_final_line_feed.dat", "2"},
                                         LegacyCase{"ClockTime", "clock_time.csv", "2"},
                                         LegacyCase{"NotANumber", "nan_field.csv", "2"},
                                         LegacyCase{"NotAvailable", "na_field.csv", "2"},
                                         LegacyCase{"EmptyField", "empty_field.csv", "2"},
                                         LegacyCase{"ShortLineInTheSelectedColumn", "short_line.dat", "3"}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
