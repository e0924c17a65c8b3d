// Several channels in one read of a table: the columns they resolve to, the values of
// each, and the failures that name a channel's column, for every reader (the parallel one
// in small parts, the serial one, the plain one and the stream in small blocks).

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"
#include "input/table_stream.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;
using Kind = TableError::Kind;
using Values = std::vector<std::vector<double>>;

// A choice by number leaves the name empty. Columns are counted from 1, so number(0) would name no
// column, and a negative number is refused, as SecondChannelBelowOne expects.
ColumnChoice number(int n) { return ColumnChoice{n, {}}; }
// A choice by name carries the number 0, which is no column's number, so the name alone decides.
ColumnChoice name(const char* text) { return ColumnChoice{0, text}; }

// The first channel goes into `column` and the others into `moreColumns`, in the order given. That
// order, not the order in the file, is the order of the results. The default `time` chooses no
// time column.
TableOptions channels(ColumnChoice first, std::vector<ColumnChoice> more, ColumnChoice time = {}) {
  TableOptions options;
  options.column = std::move(first);
  options.moreColumns = std::move(more);
  options.timeColumn = std::move(time);
  return options;
}
// `column` must stay unset here: a set that has both `allColumns` and a chosen column is refused
// with kBadOptions, as AllWithAColumn shows.
TableOptions every(ColumnChoice time = {}) {
  TableOptions options;
  options.allColumns = true;
  options.timeColumn = std::move(time);
  return options;
}
// The options come in by value, so a call can wrap `channels(...)` or `every(...)` directly in a
// table row and change the rule alone.
TableOptions missing(TableOptions options, MissingRule rule) {
  options.missing = rule;
  return options;
}

// The channels of a table, the first one first: their columns and their values.
std::vector<int> columnsOf(const Table& table) { return channelColumns(table); }
// Copies the spans into vectors of their own, because a span has no comparison and the expected
// values are nested vectors. Index 0 is the first channel, the others follow in the order chosen.
Values valuesOf(const Table& table) {
  Values values;
  for (std::size_t i = 0; i < table.channelCount(); ++i) {
    const std::span<const double> channel = channelSamples(table, i);
    values.emplace_back(channel.begin(), channel.end());
  }
  return values;
}

// The text pushed in blocks of `block` bytes, the values taken after every push.
TableResult streamed(std::string_view text, const TableOptions& options, std::size_t block) {
  // The result is put together by hand from what the stream gives out, so that it can be compared
  // with the results of the readers that return a whole table.
  TableStream stream(options);
  TableResult result;
  std::vector<double> first;
  std::vector<std::vector<double>> more;
  // Both vectors are used again for the next take, so what they hold must be added to the result
  // before that. The resize gives a further channel its vector as soon as `more` has an entry for
  // it, even when it has no value yet: AllWithoutData expects {{}, {}}.
  const auto append = [&] {
    result.table.samples.insert(result.table.samples.end(), first.begin(), first.end());
    result.table.moreSamples.resize(more.size());
    for (std::size_t i = 0; i < more.size(); ++i) {
      result.table.moreSamples[i].insert(result.table.moreSamples[i].end(), more[i].begin(), more[i].end());
    }
  };
  // `substr` shortens the last block to what is left. With blocks of 5 bytes kThree arrives as
  // "a,b,c", "\n1,2,", "3\n4,5" and ",6\n", so lines are cut between fields and before their ends.
  // After a failure nothing more is pushed. An empty text pushes nothing and goes straight to
  // finish.
  for (std::size_t at = 0; at < text.size() && !stream.failed(); at += block) {
    stream.push(text.substr(at, block));
    stream.take(first, nullptr, &more);
    append();
  }
  // The last take has to come after finish, or values given out at the end of the text would be
  // lost.
  stream.finish();
  stream.take(first, nullptr, &more);
  append();
  // The columns and the error stay with the stream and are copied at the end. The time column and
  // the times are not copied, so a test must not compare them for this reader.
  result.table.column = stream.table().column;
  result.table.moreColumns = stream.table().moreColumns;
  result.error = stream.error();
  return result;
}

// Every reader's result on `text`, named.
std::vector<std::pair<std::string, TableResult>> everyReading(const std::string& text, const TableOptions& options) {
  // The part size of 3 and the block size of 5 are tiny on purpose: even the short texts of the
  // tables below are cut many times, while a normal call might read them in one go.
  return {{"parallel", readTable(text, options)},
          {"parts", readTable(text, options, 3)},
          {"serial", readTableSerial(text, options)},
          {"plain", readTablePlain(text, options)},
          {"stream", streamed(text, options, 5)}};
}

// `columns[i]` is the file's column of the channel whose values are `values[i]`, so both have the
// same length. `timeColumn` stands last with the default 0, no time column, so most rows can leave
// it out.
struct ChannelCase {
  const char* name;
  std::string text;
  TableOptions options;
  std::vector<int> columns;  // the first channel's first
  Values values;             // one vector per channel
  int timeColumn = 0;
};

class ReadChannels : public testing::TestWithParam<ChannelCase> {};

// The values of one row hold for all five readers. The reader's name goes into the message, since
// the row's name alone would not tell which one differs.
TEST_P(ReadChannels, TakesEveryChannelInTheOrderGiven) {
  const ChannelCase& c = GetParam();
  for (const auto& [reader, result] : everyReading(c.text, c.options)) {
    // A failed result ends the test here, with the reader's own message, before its table is
    // compared.
    ASSERT_TRUE(result.ok()) << reader << ": " << result.error.message;
    EXPECT_EQ(columnsOf(result.table), c.columns) << reader;
    EXPECT_EQ(result.table.channelCount(), c.columns.size()) << reader;
    EXPECT_EQ(valuesOf(result.table), c.values) << reader;
    // `streamed` leaves the result's time column unset, so the check would compare a default
    // there.
    if (reader != "stream") {
      EXPECT_EQ(result.table.timeColumn, c.timeColumn) << reader;
    }
  }
}

// Column k holds k and k + 3, so no two columns share a value and a channel taken from the wrong
// column shows at once.
const std::string kThree = "a,b,c\n1,2,3\n4,5,6\n";

// In MissingTakesEachChannelsPrevious the line "NA,5," gives channel 1 its earlier 1 and channel 3
// its earlier 3, and "7,,9" gives channel 2 the 5 of the line before. A name also matches a
// heading without its bracketed unit: "force" finds "force [N]". In AllCountsTheFirstDataLine the
// data line "1 2 3 4" sets the number of columns, so taking away time column 1 leaves 2, 3 and 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadChannels,
    testing::Values(
        ChannelCase{"TwoNumbers", kThree, channels(number(2), {number(3)}), {2, 3}, {{2, 5}, {3, 6}}},
        ChannelCase{"MixedOrder", kThree, channels(number(3), {number(1)}), {3, 1}, {{3, 6}, {1, 4}}},
        ChannelCase{"Names", kThree, channels(name("c"), {name("a"), name("b")}), {3, 1, 2}, {{3, 6}, {1, 4}, {2, 5}}},
        ChannelCase{"NameAndNumber", kThree, channels(name("b"), {number(1)}), {2, 1}, {{2, 5}, {1, 4}}},
        ChannelCase{"QuotedNames",
                    "\"raw strain\",\"t\",\"temp [C]\"\n1,2,3\n",
                    channels(name("temp"), {name("raw strain")}),
                    {3, 1},
                    {{3}, {1}}},
        ChannelCase{"NamesByTheirUnit",
                    "time [s]\tstrain [um/m]\tforce [N]\n0\t1.5\t-2\n",
                    channels(name("force"), {name("strain")}, name("time")),
                    {3, 2},
                    {{-2}, {1.5}},
                    1},
        ChannelCase{"AllWithoutATimeColumn", kThree, every(), {1, 2, 3}, {{1, 4}, {2, 5}, {3, 6}}},
        ChannelCase{"AllButTheTimeColumn", kThree, every(number(2)), {1, 3}, {{1, 4}, {3, 6}}, 2},
        ChannelCase{"AllButTheTimeColumnByName", kThree, every(name("a")), {2, 3}, {{2, 5}, {3, 6}}, 1},
        ChannelCase{"AllOfOneField", "# one column\n7\n8\n", every(), {1}, {{7, 8}}},
        ChannelCase{"AllCountsTheFirstDataLine",
                    "T: no names\n1 2 3 4\n5 6 7 8\n",
                    every(number(1)),
                    {2, 3, 4},
                    {{2, 6}, {3, 7}, {4, 8}},
                    1},
        ChannelCase{"AllWithoutData", "a,b\n", every(), {1, 2}, {{}, {}}},
        // The fast path stops at the last selected column; a later quoted field is not read.
        ChannelCase{"FieldsAfterTheLastChannel",
                    "1,2,\"x\"\n3,4,\"y\"\n",
                    channels(number(2), {number(1)}),
                    {2, 1},
                    {{2, 4}, {1, 3}}},
        ChannelCase{
            "QuotedValues", "\"1\",2,\"3\"\n4,\"5\",6\n", channels(number(3), {number(2)}), {3, 2}, {{3, 6}, {2, 5}}},
        // A missing value stands in per channel: each channel's own previous value.
        ChannelCase{"MissingTakesEachChannelsPrevious",
                    "1,2,3\nNA,5,\n7,,9\n",
                    missing(channels(number(1), {number(2), number(3)}), MissingRule::kPrevious),
                    {1, 2, 3},
                    {{1, 1, 7}, {2, 5, 5}, {3, 3, 9}}},
        ChannelCase{"MissingAsZero", "1,2\n3\n", missing(every(), MissingRule::kZero), {1, 2}, {{1, 3}, {2, 0}}}),
    test::RowName());

// `line` counts from 1 and includes the heading line. It is 0 when the choice of columns is at
// fault and no line of the text is.
struct ChannelErrorCase {
  const char* name;
  std::string text;
  TableOptions options;
  Kind kind;
  std::size_t line;
  std::string message;
};

class ReadChannelsFails : public testing::TestWithParam<ChannelErrorCase> {};

// Kind, line and the whole message must be the same for all readers, whatever parts or blocks the
// text was cut into.
TEST_P(ReadChannelsFails, NamesTheChannelsColumn) {
  const ChannelErrorCase& c = GetParam();
  for (const auto& [reader, result] : everyReading(c.text, c.options)) {
    ASSERT_FALSE(result.ok()) << reader;
    EXPECT_EQ(result.error.kind, c.kind) << reader;
    EXPECT_EQ(result.error.line, c.line) << reader;
    EXPECT_EQ(result.error.message, c.message) << reader;
  }
}

// The names reach the messages in brackets after the number, as in "column 3 (temperature)"; a
// text without names gives the number alone.
const std::string kNamed = "time,strain,temperature\n0,1,2\n1,3,4\n";

// In FirstFailingColumnInTheLine the channels are 3, then 2, and both fields are bad: the error
// names column 2, the first in the line, not the first chosen. NameAndItsNumber repeats a column
// that shows as repeated once the name is resolved, and RepeatInAnEmptyFile is refused without any
// line to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadChannelsFails,
    testing::Values(ChannelErrorCase{"TwoNumbers", kNamed, channels(number(3), {number(2), number(3)}),
                                     Kind::kRepeatedColumn, 0, "column 3 (temperature) is chosen twice"},
                    ChannelErrorCase{"NameAndItsNumber", kNamed, channels(name("strain"), {number(2)}),
                                     Kind::kRepeatedColumn, 0, "column 2 (strain) is chosen twice"},
                    ChannelErrorCase{"TwoNamesOfOneColumn", "time,strain [um/m]\n0,1\n",
                                     channels(name("strain"), {name("strain [um/m]")}), Kind::kRepeatedColumn, 0,
                                     "column 2 (strain [um/m]) is chosen twice"},
                    ChannelErrorCase{"UnnamedColumn", "0 1\n", channels(number(1), {number(1)}), Kind::kRepeatedColumn,
                                     0, "column 1 is chosen twice"},
                    ChannelErrorCase{"ChannelIsTheTimeColumn", kNamed, channels(number(2), {name("time")}, number(1)),
                                     Kind::kRepeatedColumn, 0,
                                     "column 1 (time) is chosen twice: as a channel and as the time column"},
                    ChannelErrorCase{"RepeatInAnEmptyFile", "", channels(number(2), {number(2)}), Kind::kRepeatedColumn,
                                     0, "column 2 is chosen twice"},
                    ChannelErrorCase{"UnknownSecondName", kNamed, channels(name("strain"), {name("stress")}),
                                     Kind::kUnknownColumn, 0,
                                     "no column named \"stress\"; the columns are: time, strain, temperature"},
                    ChannelErrorCase{"OnlyTheTimeColumnLeft", "5\n6\n", every(number(1)), Kind::kBadOptions, 0,
                                     "the file has no column but the time column"},
                    ChannelErrorCase{"AllWithAColumn", kNamed,
                                     [] {
                                       // `every` and `channels` cannot express both choices at
                                       // once, so the contradiction is built here.
                                       TableOptions options = every();
                                       options.column = number(2);
                                       return options;
                                     }(),
                                     Kind::kBadOptions, 0, "every column is chosen already: name no other column"},
                    ChannelErrorCase{"SecondChannelBelowOne", kNamed, channels(number(2), {number(-1)}),
                                     Kind::kBadOptions, 0, "a column is counted from 1"},
                    // The failure of a further channel names its line and its column.
                    ChannelErrorCase{"SecondChannelNotANumber", "0,1,2\n1,3,x\n", channels(number(2), {number(3)}),
                                     Kind::kNotNumber, 2, "line 2: column 3 is \"x\", not a number"},
                    ChannelErrorCase{"SecondChannelMissing", "0,1,2\n1,3\n", channels(number(2), {number(3)}),
                                     Kind::kMissing, 2, "line 2: column 3 is missing: the line has 2 fields"},
                    ChannelErrorCase{"FirstFailingColumnInTheLine", "0,1,2\n1,y,x\n", channels(number(3), {number(2)}),
                                     Kind::kNotNumber, 2, "line 2: column 2 is \"y\", not a number"},
                    ChannelErrorCase{"AllColumnsOfALaterLine", "a b c\n1 2 3\n4 5 six\n", every(), Kind::kNotNumber, 3,
                                     "line 3: column 3 is \"six\", not a number"}),
    test::RowName());

// Values read in parts, each channel joined in file order, the previous value standing in
// across the seam of two parts.
TEST(ReadChannelsInParts, JoinEachChannelInOrder) {
  std::string text = "t,x,y,z\n";
  for (int i = 0; i < 2000; ++i) {
    text += std::to_string(i) + "," + std::to_string(i * 2) + "," + (i % 7 == 3 ? "NA" : std::to_string(-i)) + "," +
            std::to_string(i % 13) + "\n";
  }
  // z is the first channel, so `moreSamples[0]` is x and `moreSamples[1]` is y, the channel with
  // the missing values.
  TableOptions options = missing(channels(name("z"), {name("x"), name("y")}, name("t")), MissingRule::kPrevious);
  // The serial reader has no seams, so its result is the reference for the reads in parts.
  const TableResult serial = readTableSerial(text, options);
  ASSERT_TRUE(serial.ok()) << serial.error.message;
  ASSERT_EQ(serial.table.moreSamples.size(), 2u);
  EXPECT_EQ(serial.table.moreSamples[1][3], -2.0);  // line 5 takes line 4's value
  // With one missing value in seven rows and parts this small, some part is bound to begin at or
  // near an NA. The value that stands in then belongs to the part before, and joining has to bring
  // it across.
  for (const std::size_t part : {1, 17, 400}) {
    const TableResult parts = readTable(text, options, part);
    EXPECT_EQ(parts.table.samples, serial.table.samples) << part;
    EXPECT_EQ(parts.table.moreSamples, serial.table.moreSamples) << part;
    EXPECT_EQ(parts.table.times, serial.table.times) << part;
  }
}

// The stream holds no more than the values since the last take, however long the text.
TEST(ReadChannelsStreamed, HoldsOnlyTheValuesSinceTheLastTake) {
  // Without a time column all eight fields are channels: column 1 comes out in `first`, columns 2
  // to 8 in `more`.
  TableStream stream(every());
  std::vector<double> first;
  std::vector<std::vector<double>> more;
  std::string block;
  for (int i = 0; i < 1000; ++i) block += "1 2 3 4 5 6 7 8\n";
  std::size_t taken = 0;
  for (int k = 0; k < 50; ++k) {
    ASSERT_TRUE(stream.push(block));
    stream.take(first, nullptr, &more);
    // Must hold before `more[6]`, the eighth column, is read.
    ASSERT_EQ(more.size(), 7u);
    EXPECT_EQ(more[6].size(), first.size());
    // One value per channel may remain after a take, but no more. A stream that kept what it gave
    // out would hold 1000 after the first block.
    EXPECT_LE(stream.table().samples.size(), 1u);
    for (const std::vector<double>& values : stream.table().moreSamples) EXPECT_LE(values.size(), 1u);
    taken += first.size();
  }
  // The last take again follows finish, so that values held back until then are counted too.
  ASSERT_TRUE(stream.finish());
  stream.take(first, nullptr, &more);
  taken += first.size();
  // 50 blocks of 1000 lines. The sum also shows that a take replaces what `first` held: if it
  // added to it, the lines of earlier blocks would be counted again.
  EXPECT_EQ(taken, 50000u);
  EXPECT_EQ(stream.table().dataLines, 50000u);
  EXPECT_EQ(stream.table().moreColumns, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace tavelo
