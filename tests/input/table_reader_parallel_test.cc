// readTable in parts against readTableSerial, and both (with their one-pass reading of
// common lines) against readTablePlain: the same table, or the same failure, for every
// text, every set of options and parts of every size down to one byte, so that every
// line end, missing value and failure falls on the seam between two parts.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"
#include "tests/input/table_results.h"
#include "tests/input/analysis_fixture.h"

namespace tavelo {
namespace {

constexpr auto expectSameResult = test::expectSameTableResult;

std::vector<TableOptions> optionSets() {
  std::vector<TableOptions> sets;
  for (const MissingRule missing : {MissingRule::kError, MissingRule::kPrevious, MissingRule::kZero}) {
    for (const int column : {1, 2, 3}) {
      TableOptions options;
      options.missing = missing;
      options.column.number = column;
      sets.push_back(options);
      options.timeColumn.number = column == 1 ? 2 : 1;
      sets.push_back(options);
    }
  }
  // The other separator rules, once each.
  TableOptions comma;
  comma.column.number = 2;
  comma.decimalComma = true;
  comma.missing = MissingRule::kPrevious;
  sets.push_back(comma);
  TableOptions tabs;
  tabs.column.number = 3;
  tabs.timeColumn.number = 2;
  tabs.separators = "\t ";
  tabs.missing = MissingRule::kZero;
  sets.push_back(tabs);
  // Semicolons alone separate: the fields before the chosen one hold numbers that a
  // comma or a point follows ("1.5,2.5"), which a skip by the number scan must not cut.
  TableOptions semicolons;
  semicolons.column.number = 3;
  semicolons.separators = ";";
  semicolons.missing = MissingRule::kZero;
  sets.push_back(semicolons);
  TableOptions skip;  // a preamble of a given length
  skip.column.number = 2;
  skip.skip = 2;
  sets.push_back(skip);
  for (const TableOptions& channels : test::channelOptionSets()) sets.push_back(channels);
  return sets;
}

// Lines of every kind the reader tells apart, with every line end, in random order.
std::string randomText(std::mt19937& random, int lines) {
  static const char* const kLines[] = {
      "1.5,2.5,3.5", "-0.25 0.5 0.75", "4,NA,6", "7,,9", "8", "", "  ", "# note", "T: late title", "C: x y z",
      "\"1\",\"2\",\"3\"", "0:00:01.5,1,2", "1e3\t2e-3\t3", "5,6", ",,", "x,y,z", "9,8,7,", "nan,1,2",
      // Numbers that end where a field does not: the one-pass reading must leave them.
      "1\"x,2,3", "1e,2,3", "2e5,1.5e,3", "+.5,-.5,.5", "1 ,2 ,3 ", ", 1, 2", "1,2\t,3", "1.5.5,2,3", "4,5e999,6",
      "7,1e-999,8", "0,5;1,5;2,5", "12345678901234567890123,1,2", "1.5;2.5,7;3", "-2e3x;1;4", "5;+6;7e1"};
  static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n", "\n"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += kLines[random() % std::size(kLines)];
    text += kEnds[random() % std::size(kEnds)];
  }
  if (random() % 2) text.pop_back();  // sometimes no line end after the last line
  return text;
}

TEST(ReadTableInParts, EqualsSerialOnTheFixtures) {
  for (const char* name :
       {"decimal_comma_semicolon.csv", "decimal_comma_tab.dat", "quoted.csv", "spreadsheet_header.csv", "comments.dat",
        "bom_title.dat", "nan_field.csv", "na_field.csv", "empty_field.csv", "short_line.dat", "clock_time.csv",
        "no_final_line_feed.dat", "irregular_time.csv", "regular_time.csv", "scope_preamble.csv", "logger_preamble.csv",
        "daq_preamble.txt"}) {
    const std::string text = test::analysisFixture(name);
    for (const TableOptions& options : optionSets()) {
      const TableResult serial = readTableSerial(text, options);
      expectSameResult(serial, readTablePlain(text, options), std::string(name) + " plain");
      for (const std::size_t part : {1, 2, 3, 7, 20}) {
        expectSameResult(
            readTable(text, options, part), serial,
            std::string(name) + " column " + std::to_string(options.column.number) + " part " + std::to_string(part));
      }
    }
  }
}

// The 120 random texts come from one generator; case g reads the texts g, g + 4, g + 8,
// ..., so the cases run side by side.
constexpr int kRandomGroups = 4;
class ReadTableInPartsRandom : public testing::TestWithParam<int> {};

TEST_P(ReadTableInPartsRandom, EqualsSerialOnRandomTexts) {
  std::mt19937 random(3);
  for (int round = 0; round < 120; ++round) {
    // A first data line of three numbers, then anything.
    const std::string text = "C: a b c\n1,2,3\n" + randomText(random, 1 + static_cast<int>(random() % 60));
    if (round % kRandomGroups != GetParam()) continue;
    for (const TableOptions& options : optionSets()) {
      const TableResult serial = readTableSerial(text, options);
      expectSameResult(serial, readTablePlain(text, options), "round " + std::to_string(round) + " plain");
      for (const std::size_t part : {1, 4, 16, 64}) {
        expectSameResult(readTable(text, options, part), serial,
                         "round " + std::to_string(round) + " part " + std::to_string(part));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadTableInPartsRandom, testing::Range(0, kRandomGroups));

// Many channels, each with runs of missing values of its own length, so that a part
// holds only stand-ins for one channel while the next has values; parts of every size
// from one byte put a boundary after each channel's last line and inside every line.
TEST(ReadTableInParts, ManyChannelsJoinEachChannelsStandInsOnItsOwn) {
  std::string text = "C: t a b c d e f g h\n0,1,2,3,4,5,6,7,8\n";
  for (int i = 1; i < 40; ++i) {
    text += std::to_string(i);
    for (int c = 1; c <= 8; ++c) {
      // Channel c is missing on lines whose number, taken modulo c + 3, is below c.
      text += i % (c + 3) < c ? ",NA" : "," + std::to_string(i * 10 + c);
    }
    text += "\n";
  }
  text += "40,,,,,,,,\n";  // the last line: every channel takes the previous value
  for (const MissingRule missing : {MissingRule::kPrevious, MissingRule::kZero}) {
    TableOptions options;
    options.allColumns = true;
    options.timeColumn.number = 1;
    options.missing = missing;
    const TableResult serial = readTableSerial(text, options);
    ASSERT_TRUE(serial.ok()) << serial.error.message;
    ASSERT_EQ(serial.table.channelCount(), 8u);
    expectSameResult(serial, readTablePlain(text, options), "plain");
    // The last line takes each channel's previous value, or zero.
    for (std::size_t c = 0; c < 8; ++c) {
      const std::vector<double>& values = c == 0 ? serial.table.samples : serial.table.moreSamples[c - 1];
      ASSERT_EQ(values.size(), 41u);
      EXPECT_EQ(values.back(), missing == MissingRule::kPrevious ? values[39] : 0.0) << "channel " << c;
    }
    for (std::size_t part = 1; part <= 40; ++part) {
      expectSameResult(readTable(text, options, part), serial, "part " + std::to_string(part));
    }
  }
}

// A text large enough for the parts to be chosen by themselves, with a failure near its
// end and with the same text mended.
TEST(ReadTableInParts, LargeTextChoosesPartsAndFindsTheSameFailure) {
  std::string text = "time,signal\n";
  for (int i = 0; i < 300000; ++i) text += std::to_string(i) + ".5," + std::to_string(i % 977) + "e-3\n";
  TableOptions options;
  options.column.name = "signal";
  options.timeColumn.number = 1;
  const TableResult whole = readTable(text, options);
  ASSERT_TRUE(whole.ok()) << whole.error.message;
  expectSameResult(whole, readTableSerial(text, options), "whole");
  EXPECT_EQ(whole.table.dataLines, 300000u);

  text.replace(text.size() - 2000, 1, "x");
  const TableResult broken = readTable(text, options);
  EXPECT_EQ(broken.error.kind, TableError::Kind::kNotNumber);
  expectSameResult(broken, readTableSerial(text, options), "broken");
}

}  // namespace
}  // namespace tavelo
