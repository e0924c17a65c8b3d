// TableStream against readTableSerial: the same header, values and failure (with its line
// number) for every text and set of options, the text pushed in blocks of every size down
// to one byte and of random sizes, so that every line end (a carriage return and its line
// feed too), byte-order mark, Ctrl-Z, names row and missing value falls on a block's edge.

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"
#include "tests/input/table_results.h"
#include "input/table_stream.h"
#include "tests/input/analysis_fixture.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

// The text pushed in blocks whose sizes cycle through `sizes`, the values taken after
// every push, as one table.
// With `views`, the values are taken as views (takeViews) instead of copies.
TableResult readStreamed(std::string_view text, const TableOptions& options, const std::vector<std::size_t>& sizes,
                         std::size_t partBytes = 0, bool views = false) {
  TableStream stream(options, partBytes);
  TableResult result;
  std::vector<double> samples;
  std::vector<double> times;
  std::vector<std::vector<double>> more;
  const auto append = [&] {
    result.table.samples.insert(result.table.samples.end(), samples.begin(), samples.end());
    result.table.times.insert(result.table.times.end(), times.begin(), times.end());
    result.table.moreSamples.resize(more.size());
    for (std::size_t i = 0; i < more.size(); ++i) {
      result.table.moreSamples[i].insert(result.table.moreSamples[i].end(), more[i].begin(), more[i].end());
    }
  };
  const auto take = [&] {
    if (!views) {
      stream.take(samples, &times, &more);
      return;
    }
    const TableStream::Taken& taken = stream.takeViews();
    samples.assign(taken.first.begin(), taken.first.end());
    times.assign(taken.times.begin(), taken.times.end());
    more.resize(taken.more.size());
    for (std::size_t i = 0; i < more.size(); ++i) more[i].assign(taken.more[i].begin(), taken.more[i].end());
  };
  std::size_t at = 0;
  for (std::size_t k = 0; at < text.size() && !stream.failed(); ++k) {
    const std::size_t size = std::min(sizes[k % sizes.size()], text.size() - at);
    stream.push(text.substr(at, size));
    at += size;
    take();
    append();
  }
  stream.finish();
  take();
  append();
  const Table& table = stream.table();
  result.table.title = table.title;
  result.table.titleSeen = table.titleSeen;
  result.table.names = table.names;
  result.table.units = table.units;
  result.table.column = table.column;
  result.table.moreColumns = table.moreColumns;
  result.table.timeColumn = table.timeColumn;
  result.table.dataLines = table.dataLines;
  result.table.preambleLines = table.preambleLines;
  result.table.preambleFrequency = table.preambleFrequency;
  result.table.timeDecimals = table.timeDecimals;
  result.error = stream.error();
  return result;
}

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
    // By name: the names come from a C line or a names row, maybe in a later block.
    TableOptions named;
    named.missing = missing;
    named.column.name = "b";
    sets.push_back(named);
  }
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
  TableOptions skip;  // a preamble of a given length
  skip.column.number = 2;
  skip.skip = 2;
  sets.push_back(skip);
  for (const TableOptions& channels : test::channelOptionSets()) sets.push_back(channels);
  TableOptions section;  // a separator of two bytes, which a block's edge may cut
  section.column.name = "b";
  section.separators = "\xC2\xA7 ";
  section.missing = MissingRule::kZero;
  sets.push_back(section);
  TableOptions badSeparators;  // fails before any text
  badSeparators.column.number = 1;
  badSeparators.separators = "1";
  sets.push_back(badSeparators);
  return sets;
}

// Lines of every kind the reader tells apart, with every line end, in random order, and
// sometimes a byte-order mark, a header, a names row or a Ctrl-Z.
std::string randomText(std::mt19937& random, int lines) {
  static const char* const kLines[] = {"1.5,2.5,3.5",
                                       "-0.25 0.5 0.75",
                                       "4,NA,6",
                                       "7,,9",
                                       "8",
                                       "",
                                       "  ",
                                       "# note",
                                       "T: late title",
                                       "C: x y z",
                                       "\"1\",\"2\",\"3\"",
                                       "0:00:01.5,1,2",
                                       "1e3\t2e-3\t3",
                                       "5,6",
                                       ",,",
                                       "x,y,z",
                                       "9,8,7,",
                                       "nan,1,2",
                                       "1\"x,2,3",
                                       "1e,2,3",
                                       "+.5,-.5,.5",
                                       "1 ,2 ,3 ",
                                       ", 1, 2",
                                       "4,5e999,6",
                                       "0,5;1,5;2,5",
                                       "a,b,c",
                                       "0,001\t0,5",
                                       "3, 1,5",
                                       "1\xC2\xA7"
                                       "2\xC2\xA7"
                                       "3",
                                       "6:00:00.001,2,3",
                                       "\x1b,\xC3,\x7f"};
  static const char* const kStarts[] = {"",
                                        "\xEF\xBB\xBF",
                                        "C: a b c\n",
                                        "T: title\r\nU: s V A\r\n",
                                        "a,b,c\r",
                                        "\xEF\xBB\xBF"
                                        "a b c\n",
                                        "",
                                        "# a\n\n",
                                        "a,raw b,c\n",
                                        "\ta\tb\n",
                                        "a\xC2\xA7"
                                        "b\xC2\xA7"
                                        "c\n",
                                        "C: a,raw b\nU: s,N m\n",
                                        "\xFF\xFE",
                                        "\xFE\xFF",
                                        "a b\n"};
  static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n", "\n"};
  std::string text = kStarts[random() % std::size(kStarts)];
  for (int i = 0; i < lines; ++i) {
    text += kLines[random() % std::size(kLines)];
    text += kEnds[random() % std::size(kEnds)];
  }
  if (random() % 2) text.pop_back();  // sometimes no line end after the last line
  if (random() % 8 == 0) text.insert(random() % (text.size() + 1), 1, '\x1A');
  if (random() % 16 == 0) text.insert(0, std::string("1\0,\0", 4));  // UTF-16 without its mark
  return text;
}

TEST(TableStream, EqualsSerialOnTheFixtures) {
  for (const char* name :
       {"decimal_comma_semicolon.csv", "decimal_comma_tab.dat", "quoted.csv", "spreadsheet_header.csv", "comments.dat",
        "bom_title.dat", "nan_field.csv", "na_field.csv", "empty_field.csv", "short_line.dat", "clock_time.csv",
        "no_final_line_feed.dat", "irregular_time.csv", "regular_time.csv", "scope_preamble.csv", "logger_preamble.csv",
        "daq_preamble.txt"}) {
    const std::string text = test::analysisFixture(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const TableOptions& options : optionSets()) {
      const TableResult serial = readTableSerial(text, options);
      for (const std::size_t block :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}, text.size()}) {
        expectSameResult(readStreamed(text, options, {block}), serial,
                         std::string(name) + " block " + std::to_string(block));
      }
    }
  }
}

TEST(TableStream, EqualsSerialOnRandomTextsInRandomBlocks) {
  std::mt19937 random(5);
  for (int round = 0; round < 150; ++round) {
    const std::string text = randomText(random, 1 + static_cast<int>(random() % 50));
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 9; ++i) sizes.push_back(1 + random() % 17);
    for (const TableOptions& options : optionSets()) {
      const TableResult serial = readTableSerial(text, options);
      const std::string where = "round " + std::to_string(round);
      expectSameResult(readStreamed(text, options, {1}), serial, where + " bytes");
      expectSameResult(readStreamed(text, options, sizes), serial, where + " random blocks");
      expectSameResult(readStreamed(text, options, {64}, 1 + round % 9), serial, where + " blocks in parts");
      expectSameResult(readStreamed(text, options, sizes, 0, true), serial, where + " random blocks, views");
    }
  }
}

// The previous value stands in for a missing one across the edge of two blocks, and the
// failure after many blocks names the line of the whole text.
TEST(TableStream, CarriesThePreviousValueAndCountsLinesAcrossBlocks) {
  TableOptions options;
  options.column.number = 2;
  options.missing = MissingRule::kPrevious;
  const std::string text = "t,v\n0,1.5\n1,2.5\n2,NA\n3,\n4,7\n";
  const TableResult streamed = readStreamed(text, options, {std::string("t,v\n0,1.5\n1,2.5\n").size()});
  EXPECT_EQ(streamed.table.samples, (std::vector<double>{1.5, 2.5, 2.5, 2.5, 7.0}));

  options.missing = MissingRule::kError;
  std::string many;
  for (int i = 0; i < 5000; ++i) many += std::to_string(i) + "," + std::to_string(i) + "\n";
  many += "5000,oops\n";
  const TableResult failed = readStreamed(many, options, {4096});
  EXPECT_EQ(failed.error.kind, TableError::Kind::kNotNumber);
  EXPECT_EQ(failed.error.message, "line 5001: column 2 is \"oops\", not a number");
  EXPECT_EQ(failed.table.samples.size(), 5000u);
}

// Lines of nine channels pushed in blocks of every size from one byte, each block read
// in parts: a seam inside a line of many channels, or a part ending at a channel's last
// line, gives the same values as the serial reading, missing ones taking the previous.
TEST(TableStream, ManyChannelLinesCutAtEverySeamEqualSerial) {
  std::string text = "1,2,3,4,5,6,7,8,9\n";
  for (int i = 0; i < 30; ++i) {
    for (int c = 0; c < 9; ++c) {
      if (c > 0) text += ',';
      text += (i + c) % 4 == 0 ? std::string("NA") : std::to_string(i * 9 + c) + ".25";
    }
    text += i % 3 == 0 ? "\r\n" : "\n";
  }
  TableOptions options;
  options.allColumns = true;
  options.missing = MissingRule::kPrevious;
  const TableResult serial = readTableSerial(text, options);
  ASSERT_TRUE(serial.ok()) << serial.error.message;
  ASSERT_EQ(serial.table.channelCount(), 9u);
  for (std::size_t block = 1; block <= 60; ++block) {
    for (const std::size_t part : {1, 7, 40}) {
      expectSameResult(readStreamed(text, options, {block, block + 13}, part), serial,
                       "block " + std::to_string(block) + " part " + std::to_string(part));
    }
  }
}

// Blocks of megabytes are read in parts on their own: the same values in file order, and
// the same failure with the line of the whole text.
TEST(TableStream, LargeBlocksReadInPartsEqualSerial) {
  std::string text = "time,x,y\n";
  for (int i = 0; i < 200000; ++i) {
    text += std::to_string(i) + ".5," + (i % 1009 == 0 ? std::string("NA") : std::to_string(i % 977) + "e-3") + "," +
            std::to_string(-i) + "\n";
  }
  TableOptions options;
  options.column.name = "y";
  options.moreColumns.push_back(ColumnChoice{0, "x"});
  options.timeColumn.number = 1;
  options.missing = MissingRule::kPrevious;
  const std::size_t block = std::size_t{3} << 19;
  expectSameResult(readStreamed(text, options, {block}), readTableSerial(text, options), "whole");

  options.missing = MissingRule::kError;
  const TableResult broken = readStreamed(text, options, {block});
  EXPECT_EQ(broken.error.message, "line 2: column 2 is \"NA\", not a number");
  for (std::size_t at = text.find("NA"); at != std::string::npos; at = text.find("NA", at)) text.replace(at, 2, "17");
  text.replace(text.size() - 3000, 1, "x");
  const TableResult late = readStreamed(text, options, {block});
  EXPECT_EQ(late.error.kind, TableError::Kind::kNotNumber);
  expectSameResult(late, readTableSerial(text, options), "broken");
}

// Values taken as views of blocks of megabytes, read in parts on one thread, three and
// all: the same as serial, a missing value taking the one before across every edge, and
// the text ending at its first Ctrl-Z wherever in a large block the search finds it.
TEST(TableStream, ViewsOfLargeBlocksEqualSerialOnEveryThreadCount) {
  std::string text = "time,x,y\n";
  for (int i = 0; i < 300000; ++i) {
    text += std::to_string(i) + ".25," + (i % 997 == 0 ? std::string("NA") : std::to_string(i % 89) + "e-2") + "," +
            std::to_string(i % 7) + "\n";
  }
  TableOptions options;
  options.column.name = "x";
  options.moreColumns.push_back(ColumnChoice{3, ""});
  options.timeColumn.number = 1;
  options.missing = MissingRule::kPrevious;
  // Two in the third block, in different pieces of its search.
  const std::size_t block = std::size_t{3} << 19;
  std::string cut = text;
  cut.insert(cut.find('\n', 2 * block + 900000) + 1, "\x1A");
  cut.insert(cut.find('\n', 2 * block + 200000) + 1,
             "\x1A"
             "9,9,9\n");
  ASSERT_GT(cut.size(), 3 * block);
  for (const int threads : test::kThreadCounts) {
    const test::WorkerCount workers(threads);
    for (const std::string* t : {&text, &cut}) {
      const std::string where = test::threadsName(threads) + (t == &cut ? ", cut by Ctrl-Z" : "");
      expectSameResult(readStreamed(*t, options, {block}, 0, true), readTableSerial(*t, options), where);
    }
  }
}

}  // namespace
}  // namespace tavelo
