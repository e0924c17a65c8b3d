#include "input/table_preamble.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/frequency_from_column.h"
#include "input/table_reader.h"
#include "input/table_stream.h"
#include "tests/input/analysis_fixture.h"
#include "tests/input/table_results.h"

namespace tavelo {
namespace {

TEST(PreambleFrequency, ReadsIntervalsAndRatesWithTheirUnits) {
  struct Line {
    const char* text;
    bool decimalComma;
    double hertz;
  };
  const Line lines[] = {
      {"Sample Interval,1.000000e-04,s", false, 10000.0},
      {"Sample Interval,1e-4", false, 10000.0},
      {"Sampling Rate;10 kHz", false, 10000.0},
      {"Sampling Rate;2,5 kHz", true, 2500.0},
      {"dt = 0.001 s", false, 1000.0},
      {"dt 0.5 ms", false, 2000.0},
      {"XInc,2E-06", false, 500000.0},
      {"X Increment\t5.000000E-04", false, 2000.0},
      {"fs: 48000", false, 48000.0},
      {"Fs [Hz]: 44100", false, 44100.0},
      {"sample_rate,1.25,MS/s", false, 1.25e6},
      {"\"Sample Interval\",\"0.25\",\"us\"", false, 4e6},
      {"Sample Interval (ms);0,1", true, 10000.0},
      {"Sampling Frequency\t100 Sa/s", false, 100.0},
      {"sampleinterval,1e-3s", false, 1000.0},
  };
  for (const Line& line : lines)
    EXPECT_DOUBLE_EQ(preambleFrequency(line.text, line.decimalComma), line.hertz) << line.text;
}

TEST(PreambleFrequency, GivesNoneForOtherKeysUnitsAndValues) {
  for (const char* line :
       {"Record Length,10000", "Model,XYZ", "Sample Interval,abc", "Sample Interval,1e-4,V", "Sampling Rate,10,kV",
        "dt = 0 s", "fs = -5", "Sample Interval", "Interval,1e-4", "dtype,float32", ""}) {
    EXPECT_EQ(preambleFrequency(line, false), 0.0) << line;
  }
}

TableOptions options(int column, const char* name, bool decimalComma) {
  TableOptions o;
  o.column.number = column;
  if (name != nullptr) o.column.name = name;
  o.decimalComma = decimalComma;
  return o;
}

// An export in the shape of an oscilloscope's, a data logger's and a DAQ program's.
struct Export {
  const char* fixture;
  bool decimalComma;
  const char* columnName;
  int column;
  const char* timeName;
  std::size_t preambleLines;
  double frequency;
  std::vector<std::string> names;
  std::vector<double> firstSamples;
  std::size_t dataLines;
};

const std::vector<Export>& exports() {
  static const std::vector<Export> all = {
      {"scope_preamble.csv", false, "CH2", 3, "Time", 7, 10000.0, {"Time", "CH1", "CH2"}, {1.5, 1.4, 1.3}, 8},
      {"logger_preamble.csv",
       true,
       "Pressure",
       3,
       "Time",
       6,
       10000.0,
       {"Time [s]",
        "Temp [\xC2\xB0"
        "C]",
        "Pressure [kPa]"},
       {101.3, 101.2, 101.1},
       6},
      {"daq_preamble.txt",
       false,
       "Voltage",
       2,
       "Time",
       5,
       2000.0,
       {"Time (s)", "Voltage (V)", "Current (A)"},
       {0.5, 0.6, 0.7},
       5},
  };
  return all;
}

TEST(Preamble, IsSkippedAndCountedAndTheColumnReadByNameAndNumber) {
  for (const Export& e : exports()) {
    const std::string text = test::analysisFixture(e.fixture);
    for (const TableOptions& o :
         {options(0, e.columnName, e.decimalComma), options(e.column, nullptr, e.decimalComma)}) {
      const TableResult read = readTable(text, o);
      ASSERT_TRUE(read.ok()) << e.fixture << ": " << read.error.message;
      EXPECT_EQ(read.table.column, e.column) << e.fixture;
      EXPECT_EQ(read.table.preambleLines, e.preambleLines) << e.fixture;
      EXPECT_DOUBLE_EQ(read.table.preambleFrequency, e.frequency) << e.fixture;
      EXPECT_EQ(read.table.names, e.names) << e.fixture;
      EXPECT_EQ(read.table.dataLines, e.dataLines) << e.fixture;
      ASSERT_GE(read.table.samples.size(), 3U) << e.fixture;
      EXPECT_EQ(std::vector<double>(read.table.samples.begin(), read.table.samples.begin() + 3), e.firstSamples)
          << e.fixture;
    }
  }
}

// The frequency the preamble states is the one the time column's spacing gives.
TEST(Preamble, FrequencyEqualsTheTimeColumns) {
  for (const Export& e : exports()) {
    TableOptions o = options(e.column, nullptr, e.decimalComma);
    o.timeColumn.name = e.timeName;
    const TableResult read = readTable(test::analysisFixture(e.fixture), o);
    ASSERT_TRUE(read.ok()) << e.fixture << ": " << read.error.message;
    const ColumnFrequency fromTimes = frequencyFromColumn(read.table);
    ASSERT_TRUE(fromTimes.error.empty()) << e.fixture << ": " << fromTimes.error;
    EXPECT_NEAR(fromTimes.frequency, read.table.preambleFrequency, 1e-9 * e.frequency) << e.fixture;
  }
}

// The three readers and the stream agree on the exports, however the stream is cut.
TEST(Preamble, EveryReaderAgreesOnTheExports) {
  for (const Export& e : exports()) {
    const std::string text = test::analysisFixture(e.fixture);
    TableOptions o = options(e.column, nullptr, e.decimalComma);
    const TableResult serial = readTableSerial(text, o);
    test::expectSameTableResult(readTablePlain(text, o), serial, std::string(e.fixture) + " plain");
    for (const std::size_t part : {std::size_t{1}, std::size_t{16}, std::size_t{100}}) {
      test::expectSameTableResult(readTable(text, o, part), serial,
                                  std::string(e.fixture) + " parts of " + std::to_string(part));
    }
    for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{64}, text.size()}) {
      TableStream stream(o);
      for (std::size_t at = 0; at < text.size(); at += block) stream.push(std::string_view(text).substr(at, block));
      stream.finish();
      TableResult streamed;
      streamed.table = stream.table();
      streamed.error = stream.error();
      stream.take(streamed.table.samples);
      test::expectSameTableResult(streamed, serial, std::string(e.fixture) + " block " + std::to_string(block));
    }
  }
}

TableResult streamed(std::string_view text, const TableOptions& o, const std::vector<std::size_t>& sizes) {
  TableStream stream(o);
  std::vector<double> samples;
  TableResult result;
  for (std::size_t at = 0, k = 0; at < text.size(); at += sizes[k++ % sizes.size()]) {
    stream.push(text.substr(at, sizes[k % sizes.size()]));
    stream.take(samples);
    result.table.samples.insert(result.table.samples.end(), samples.begin(), samples.end());
  }
  stream.finish();
  stream.take(samples);
  result.table.samples.insert(result.table.samples.end(), samples.begin(), samples.end());
  std::vector<double> all = std::move(result.table.samples);
  result.table = stream.table();
  result.table.samples = std::move(all);
  result.error = stream.error();
  return result;
}

// Preambles of every shape above names rows and data, cut anywhere: the stream and the
// parts read what the serial reading reads.
TEST(Preamble, RandomPreamblesReadTheSameEverywhere) {
  static const char* const kPreamble[] = {"Model,XYZ",
                                          "Sample Interval,1e-3,s",
                                          "Record Length,10",
                                          "x y",
                                          "# note",
                                          "",
                                          "T: title",
                                          "Channels;2",
                                          "a,b",
                                          "dt = 0.5 ms",
                                          "1,2,3",
                                          "only",
                                          "(s),(V)",
                                          "[s],[V],[A]"};
  static const char* const kData[] = {"0,1", "1,2,3", "2,,4", "4,NA", "5 6", "a,b", "7,8,9,10"};
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  std::mt19937 random(26);
  int withPreamble = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int i = static_cast<int>(random() % 6); i > 0; --i) {
      text += kPreamble[random() % std::size(kPreamble)];
      text += kEnds[random() % std::size(kEnds)];
    }
    if (random() % 2) text += random() % 2 ? "time,a,b" : "time,a";
    text += kEnds[random() % std::size(kEnds)];
    for (int i = static_cast<int>(random() % 6); i > 0; --i) {
      text += kData[random() % std::size(kData)];
      text += kEnds[random() % std::size(kEnds)];
    }
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 5; ++i) sizes.push_back(1 + random() % 9);
    for (const int column : {1, 2}) {
      TableOptions o = options(column, nullptr, false);
      o.missing = MissingRule::kZero;
      const TableResult serial = readTableSerial(text, o);
      if (serial.table.preambleLines > 0) ++withPreamble;
      const std::string where = "round " + std::to_string(round);
      test::expectSameTableResult(streamed(text, o, sizes), serial, where + " stream");
      test::expectSameTableResult(streamed(text, o, {1}), serial, where + " bytes");
      test::expectSameTableResult(readTable(text, o, 4), serial, where + " parts");
      test::expectSameTableResult(readTablePlain(text, o), serial, where + " plain");
    }
  }
  EXPECT_GT(withPreamble, 50);  // the texts are of the shapes that have one
}

TEST(Preamble, SkipForcesItsLength) {
  const std::string text = "Model,XYZ\nSample Interval,1e-3\nRecord Length,3\nTime,CH1\n0,5\n0.001,6\n0.002,7\n";
  TableOptions o = options(2, nullptr, false);
  o.skip = 3;
  TableResult read = readTable(text, o);
  ASSERT_TRUE(read.ok()) << read.error.message;
  EXPECT_EQ(read.table.preambleLines, 3U);
  EXPECT_EQ(read.table.names, (std::vector<std::string>{"Time", "CH1"}));
  EXPECT_EQ(read.table.samples, (std::vector<double>{5, 6, 7}));
  EXPECT_DOUBLE_EQ(read.table.preambleFrequency, 1000.0);

  // Past the names row: the first data line is the next one.
  o.skip = 5;
  read = readTable(text, o);
  ASSERT_TRUE(read.ok()) << read.error.message;
  EXPECT_EQ(read.table.preambleLines, 5U);
  EXPECT_TRUE(read.table.names.empty());
  EXPECT_EQ(read.table.samples, (std::vector<double>{6, 7}));

  // None: read as a file without a preamble, which it is not ("Sample Interval,1e-3" has
  // three fields, the blank separating too).
  o.skip = 0;
  read = readTable(text, o);
  EXPECT_EQ(read.error.kind, TableError::Kind::kNamesCount);
  EXPECT_EQ(read.error.line, 1U);
  EXPECT_EQ(read.table.preambleLines, 0U);
}

// Files of the shapes read before are read as they were: no preamble is found.
TEST(Preamble, IsNotFoundInOrdinaryFiles) {
  struct Text {
    const char* name;
    std::string text;
    int column;
  };
  const Text texts[] = {
      {"a names row", "time,signal\n0,1\n1,2\n", 2},
      {"data only", "1,2\n3,4\n", 2},
      {"a text column", "time,label,value\n0,start,1.5\n1,mid,2\n2,,3\n", 3},
      {"a header file", "T: A title\nC: time signal\nU: s V\nfirst,line\n0 1\n1 2\n", 2},
      {"a header file with its names row", "T: A title\nModel,XYZ\nSample Interval,1e-3\ntime,signal\n0,1\n", 2},
      {"a names row that holds a number", "Model,XYZ\nnote,1\n2,value\n0,1\n", 2},
  };
  for (const Text& t : texts) {
    TableOptions o = options(t.column, nullptr, false);
    const TableResult found = readTable(t.text, o);
    EXPECT_EQ(found.table.preambleLines, 0U) << t.name;
    o.skip = 0;
    test::expectSameTableResult(found, readTable(t.text, o), t.name);
  }
  for (const char* fixture :
       {"spreadsheet_header.csv", "comments.dat", "bom_title.dat", "logger_units.csv", "section_separated.txt",
        "semicolon_export.csv", "regular_time.csv", "unnamed_index.tsv"}) {
    const std::string text = test::analysisFixture(fixture);
    TableOptions o = options(1, nullptr, false);
    const TableResult found = readTable(text, o);
    EXPECT_EQ(found.table.preambleLines, 0U) << fixture;
    o.skip = 0;
    test::expectSameTableResult(found, readTable(text, o), fixture);
  }
}

// Lines without a names row below them, above a column of numbers.
TEST(Preamble, WithoutANamesRowIsEveryLineAboveTheData) {
  const TableResult read = readTable("Sampling Rate: 1000\nChannels: 2\n\n0.5,1\n0.25,2\n", options(1, nullptr, false));
  ASSERT_TRUE(read.ok()) << read.error.message;
  EXPECT_EQ(read.table.preambleLines, 3U);
  EXPECT_TRUE(read.table.names.empty());
  EXPECT_EQ(read.table.samples, (std::vector<double>{0.5, 0.25}));
  EXPECT_DOUBLE_EQ(read.table.preambleFrequency, 1000.0);
}

// A decimal comma below a preamble is refused at its line, as in a file without one.
TEST(Preamble, DecimalCommaBelowItNeedsItsOption) {
  const TableResult read = readTable(test::analysisFixture("logger_preamble.csv"), options(2, nullptr, false));
  EXPECT_EQ(read.error.kind, TableError::Kind::kAmbiguous);
  EXPECT_EQ(read.error.line, 8U);
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// The search ends after kPreambleSearch lines of any kind, so a stream holds no more.
TEST(Preamble, IsLookedForInTheFirstLinesOnly) {
  const std::string exportLines = "Model,XYZ\nSample Interval,1e-3\nTime,CH1\n0,1\n";
  const auto comments = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "# settings\n";
    return text;
  };
  TableOptions o = options(2, nullptr, false);
  const std::string within = comments(kPreambleSearch - 4) + exportLines;
  const TableResult found = readTable(within, o);
  ASSERT_TRUE(found.ok()) << found.error.message;
  EXPECT_EQ(found.table.preambleLines, kPreambleSearch - 2);
  EXPECT_EQ(streamed(within, o, {7}).table.preambleLines, kPreambleSearch - 2);

  const std::string beyond = comments(kPreambleSearch - 3) + exportLines;
  const TableResult notFound = readTable(beyond, o);
  EXPECT_EQ(notFound.table.preambleLines, 0U);
  EXPECT_EQ(notFound.error.kind, TableError::Kind::kNamesCount);
  test::expectSameTableResult(streamed(beyond, o, {7}), notFound, "beyond");
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// A metadata line with a number in the column was read as a sample, and with a missing
// rule the names row too: the signal began 4, 1e-4, 0 before its data.
TEST(Preamble, MetadataWithNumbersIsNoData) {
  const std::string text = "Model,XYZ\nRecordLength,4\nSampleInterval,1e-4\nTime,CH1\n0,1\n1e-4,2\n2e-4,3\n3e-4,4\n";
  TableOptions o = options(2, nullptr, false);
  o.missing = MissingRule::kZero;
  const TableResult read = readTable(text, o);
  ASSERT_TRUE(read.ok()) << read.error.message;
  EXPECT_EQ(read.table.samples, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(read.table.names, (std::vector<std::string>{"Time", "CH1"}));
  EXPECT_EQ(read.table.preambleLines, 3U);
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// A row of units in brackets under the names row gives the units, with or without a
// preamble above; the time column's unit then comes from it.
TEST(Preamble, UnitsRowUnderTheNamesGivesTheUnits) {
  struct Text {
    const char* text;
    std::size_t preamble;
  };
  for (const Text& t : {Text{"Time,Channel A\n(ms),(V)\n\n0,0.5\n0.1,0.25\n0.2,0.125\n", 0},
                        Text{"Device,Scope 2\nSamples,3\nTime,Channel A\n[ms],[V]\n0,0.5\n0.1,0.25\n0.2,0.125\n", 2}}) {
    TableOptions o = options(0, "Channel A", false);
    o.timeColumn.name = "Time";
    const TableResult read = readTable(t.text, o);
    ASSERT_TRUE(read.ok()) << t.text << ": " << read.error.message;
    EXPECT_EQ(read.table.preambleLines, t.preamble) << t.text;
    EXPECT_EQ(read.table.names, (std::vector<std::string>{"Time", "Channel A"})) << t.text;
    EXPECT_EQ(read.table.units, (std::vector<std::string>{"ms", "V"})) << t.text;
    EXPECT_EQ(read.table.samples, (std::vector<double>{0.5, 0.25, 0.125})) << t.text;
    const ColumnFrequency fromTimes = frequencyFromColumn(read.table);
    EXPECT_NEAR(fromTimes.frequency, 10000.0, 1e-6) << t.text << fromTimes.error;
    for (const std::size_t block : {std::size_t{1}, std::size_t{4}}) {
      test::expectSameTableResult(streamed(t.text, o, {block}), read, t.text);
    }
    test::expectSameTableResult(readTable(t.text, o, 3), readTableSerial(t.text, o), t.text);
  }
  // Names in brackets that are no row of units below names are the names row.
  const TableResult names = readTable("Model,XYZ\nSerial,1234\n(a),(b)\n1,2\n", options(2, nullptr, false));
  ASSERT_TRUE(names.ok()) << names.error.message;
  EXPECT_EQ(names.table.names, (std::vector<std::string>{"(a)", "(b)"}));
  EXPECT_EQ(names.table.preambleLines, 2U);
  EXPECT_TRUE(names.table.units.empty());
}

}  // namespace
}  // namespace tavelo
