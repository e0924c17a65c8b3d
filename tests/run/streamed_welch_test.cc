// The streamed Welch run against the whole-input reference: the input read whole by
// readAnalysisInput, its samples given to welch() at once, the analysis file formatted
// from that.
// The run's file must be byte-identical and its message identical, on the reader's
// fixtures and on texts long enough to cross several of the run's read blocks, with
// missing values, names and failures falling anywhere in them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/table_reader.h"
#include "output/analysis_writer.h"
#include "run/analysis_run.h"
#include "run/message_sink.h"
#include "spectrum/spectral_density.h"
#include "tests/input/analysis_fixture.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_counts.h"

namespace tavelo {
namespace {

struct Outcome {
  std::string file;     // the analysis file, empty when none was written
  std::string message;  // the one message shown, empty on success
};

std::string fieldOf(const std::vector<std::string>& fields, int column) {
  return column >= 1 && static_cast<std::size_t>(column) <= fields.size() ? fields[static_cast<std::size_t>(column - 1)]
                                                                          : std::string();
}

// What the whole-input path gives for the request's input.
Outcome reference(const AnalysisRequest& request) {
  const AnalysisInputResult read = readAnalysisInput(request);
  if (!read.error.empty()) return {"", read.error};
  const Table& table = read.input.table;
  SpectralOptions options = request.spectral;
  options.samplingFrequency = read.input.frequency;
  const SpectralOutcome outcome = welch(table.samples.data(), table.samples.size(), options);
  if (!outcome.result) return {"", outcome.error};
  AnalysisSource source;
  source.inputPath = request.inputPath;
  source.column = table.column;
  source.columnName = fieldOf(table.names, table.column);
  source.unit = fieldOf(table.units, table.column);
  source.title = table.title;
  return {formatAnalysis(source, *outcome.result, request.format), ""};
}

Outcome run(const AnalysisRequest& request) {
  std::filesystem::remove(request.outputPath);
  RecordingSink sink;
  const int status = runAnalysis(request, sink);
  Outcome outcome;
  if (!sink.messages.empty()) outcome.message = sink.messages.front();
  EXPECT_LE(sink.messages.size(), 1u);
  EXPECT_EQ(status == 0, sink.messages.empty());
  std::ifstream in(request.outputPath, std::ios::binary);
  if (in) outcome.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

class StreamedWelch : public ::testing::Test {
 protected:
  // A folder of the test's own: the tests of this suite may run at the same time.
  void SetUp() override {
    input_ = dir_.file("input.txt");
    output_ = dir_.file("output.csv");
  }

  void expectSameAsWhole(const std::string& text, AnalysisRequest request, const std::string& where) {
    {
      std::ofstream out(input_, std::ios::binary);
      out << text;
    }
    request.inputPath = input_;
    request.outputPath = output_;
    request.welch = true;
    const Outcome expected = reference(request);
    const Outcome streamed = run(request);
    EXPECT_EQ(streamed.message, expected.message) << where;
    EXPECT_TRUE(streamed.file == expected.file) << where << ": the analysis files differ";
  }

  test::TempDir dir_;
  std::string input_;
  std::string output_;
};

AnalysisRequest request(int column, const std::string& name, MissingRule missing, std::size_t segment,
                        double frequency = 1000.0) {
  AnalysisRequest r;
  r.reading.column.number = column;
  r.reading.column.name = name;
  r.reading.missing = missing;
  r.spectral = welchDefaults(segment);
  r.frequency = frequency;
  return r;
}

TEST_F(StreamedWelch, EqualsTheWholeInputOnTheFixtures) {
  for (const char* name : {"decimal_comma_semicolon.csv", "quoted.csv", "spreadsheet_header.csv", "comments.dat",
                           "bom_title.dat", "nan_field.csv", "na_field.csv", "empty_field.csv", "short_line.dat",
                           "no_final_line_feed.dat", "regular_time.csv"}) {
    const std::string text = test::analysisFixture(name);
    ASSERT_FALSE(text.empty()) << name;
    for (const MissingRule missing : {MissingRule::kError, MissingRule::kPrevious, MissingRule::kZero}) {
      for (const int column : {1, 2}) {
        expectSameAsWhole(text, request(column, "", missing, 4),
                          std::string(name) + " column " + std::to_string(column));
      }
    }
  }
}

// Texts of about 9 MB, so the run reads them in several blocks, each with a names row, a
// unit line, missing values and line ends of every kind; some with a failure or an
// unknown column name.
TEST_F(StreamedWelch, EqualsTheWholeInputOnLongTexts) {
  std::mt19937 random(11);
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  for (int round = 0; round < 4; ++round) {
    std::string text = "T: long record\nU: s V\ntime,signal\n";
    const char* end = kEnds[round % 3];
    for (int i = 0; i < 600000; ++i) {
      text += std::to_string(i) + ",";
      if (random() % 5000 == 0) {
        text += "NA";
      } else {
        text += std::to_string(static_cast<int>(random() % 20001) - 10000) + "e-4";
      }
      text += (random() % 7 == 0) ? kEnds[random() % 3] : end;
    }
    const std::string where = "round " + std::to_string(round);
    expectSameAsWhole(text, request(0, "signal", MissingRule::kPrevious, 4096), where + " previous");
    expectSameAsWhole(text, request(2, "", MissingRule::kError, 1000), where + " error");
    expectSameAsWhole(text, request(0, "nothing", MissingRule::kZero, 256), where + " unknown name");
  }
}

// A frequency from the time column: the spacing is checked over the blocks as they are
// read and the estimate streamed in a second pass, on one thread, three and all. Texts of
// about 10 MB, so the time column crosses a block's end; the spacing broken at the first
// line, on the line across that end, at the last line, by a missing time, or by a value
// that fails first.
TEST_F(StreamedWelch, EqualsTheWholeInputWithATimeColumn) {
  constexpr int kLines = 620000;
  std::string even = "time [ms]\tsignal\n";
  std::vector<std::size_t> starts;  // where each data line begins
  std::mt19937 random(5);
  for (int i = 0; i < kLines; ++i) {
    starts.push_back(even.size());
    char line[64];
    std::snprintf(line, sizeof line, "%d.%03d\t%de-4\n", i / 1000, i % 1000,
                  static_cast<int>(random() % 20001) - 10000);
    even += line;
  }
  // The data line holding byte 8 MiB, the first block's end.
  std::size_t seam = 0;
  while (seam + 1 < starts.size() && starts[seam + 1] <= (std::size_t{8} << 20)) ++seam;
  ASSERT_LT(seam + 1, starts.size()) << "the text must be longer than a block";
  // The text with line `k`'s time written as `time`.
  const auto retimed = [&](std::size_t k, const char* time) {
    std::string text = even;
    const std::size_t tab = text.find('\t', starts[k]);
    text.replace(starts[k], tab - starts[k], time);
    return text;
  };
  const auto timeOf = [&](std::size_t k, int offsetMicro) {
    const long micro = static_cast<long>(k) * 1000 + offsetMicro;
    char time[32];
    std::snprintf(time, sizeof time, "%ld.%06ld", micro / 1000000, micro % 1000000);
    return std::string(time);
  };
  struct Text {
    std::string name;
    std::string text;
    MissingRule missing = MissingRule::kError;
    bool everyThreadCount = false;  // on one thread and three too
  };
  std::string failing = retimed(0, "0.9");
  failing.replace(starts[seam + 5], 1, "x");
  const std::vector<Text> texts = {
      {"even", even, MissingRule::kError, true},
      {"uneven across the block's end", retimed(seam, timeOf(seam, 700).c_str()), MissingRule::kError, true},
      {"uneven at the first line", retimed(0, "0.9")},
      {"uneven at the last line", retimed(kLines - 1, timeOf(kLines - 1, 400).c_str())},
      {"a missing time", retimed(seam + 3, "NA")},
      {"a missing time taking the one before", retimed(seam + 3, "NA"), MissingRule::kPrevious},
      {"a bad value after an uneven time", failing},
  };
  for (const int count : {1, 3, 0}) {
    const test::WorkerCount threads(count);
    for (const Text& t : texts) {
      if (count != 0 && !t.everyThreadCount) continue;
      AnalysisRequest r = request(2, "", t.missing, 4096, 0.0);
      r.reading.timeColumn.number = 1;
      expectSameAsWhole(t.text, r, t.name + ", " + std::to_string(workerCount()) + " threads");
    }
  }
}

// The order of failures: the reading's first, then the frequency, then the options.
TEST_F(StreamedWelch, ReportsFailuresInTheWholeInputOrder) {
  const std::string good = "1\n2\n3\n4\n5\n6\n";
  const std::string bad = "1\n2\nx\n4\n";
  expectSameAsWhole(good, request(1, "", MissingRule::kError, 4, 0.0), "no frequency");
  expectSameAsWhole(bad, request(1, "", MissingRule::kError, 4, 0.0), "bad line, no frequency");
  AnalysisRequest overlapping = request(1, "", MissingRule::kError, 4);
  overlapping.spectral.overlap = 4;
  expectSameAsWhole(good, overlapping, "overlap not below the segment");
  expectSameAsWhole(bad, overlapping, "bad line and overlap");
  expectSameAsWhole("", request(1, "", MissingRule::kError, 4), "empty");

  AnalysisRequest missing = request(1, "", MissingRule::kError, 4);
  missing.inputPath = input_ + ".absent";
  missing.outputPath = output_;
  missing.welch = true;
  const Outcome outcome = run(missing);
  EXPECT_NE(outcome.message.find(missing.inputPath), std::string::npos) << outcome.message;
  EXPECT_TRUE(outcome.file.empty());
}

// A segment longer than the record: one segment of the record's length, and the file
// says the segment and the overlap used (half the record's length unless given), streamed
// and whole alike.
TEST_F(StreamedWelch, ARecordShorterThanTheSegmentSaysWhatWasUsed) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string((i * 37) % 101) + "\n";
  struct Case {
    std::size_t segment;
    std::optional<std::size_t> overlap;
    const char* segmentLine;
    const char* overlapLine;
  };
  for (const Case& c : {Case{100000000, std::nullopt, "# segment length: 1000\n", "# overlap: 500\n"},
                        Case{2147483647, 999, "# segment length: 1000\n", "# overlap: 999\n"},
                        Case{1001, std::nullopt, "# segment length: 1000\n", "# overlap: 500\n"},
                        Case{999, std::nullopt, "# segment length: 999\n", "# overlap: 499\n"}}) {
    AnalysisRequest r = request(1, "", MissingRule::kError, c.segment);
    r.spectral.overlap = c.overlap;
    expectSameAsWhole(text, r, "segment " + std::to_string(c.segment));
    r.inputPath = input_;
    r.outputPath = output_;
    r.welch = true;
    const Outcome outcome = run(r);
    EXPECT_EQ(outcome.message, "");
    EXPECT_NE(outcome.file.find(c.segmentLine), std::string::npos) << c.segment;
    EXPECT_NE(outcome.file.find(c.overlapLine), std::string::npos) << c.segment;
    EXPECT_NE(outcome.file.find("# segments: 1\n"), std::string::npos) << c.segment;
  }
}

// Memory that runs out inside the estimate, streamed or whole, is the run's one
// no-memory message and no file.
TEST_F(StreamedWelch, OutOfMemoryInTheEstimateIsItsMessage) {
  std::string text;
  for (int i = 0; i < 60000; ++i) text += std::to_string(i % 17) + "\n";
  {
    std::ofstream out(input_, std::ios::binary);
    out << text;
  }
  struct Case {
    const char* name;
    bool welch;
    std::size_t segment;
    std::size_t overlap;
    std::size_t nfft;
    Average average;
    std::size_t limit;
  };
  // The reading holds two blocks of 8 MiB; each of the median's tasks on the worker threads
  // holds 16 bins of 59969 segments, 7.7 MB.
  for (const Case& c : {Case{"periodogram", false, 0, 0, 1000000000, Average::kMean, 64 << 20},
                        Case{"welch", true, 100, 50, 1000000000, Average::kMean, 64 << 20},
                        Case{"median", true, 32, 31, 0, Average::kMedian, 6 << 20}}) {
    AnalysisRequest r = request(1, "", MissingRule::kError, c.welch ? c.segment : 1);
    r.inputPath = input_;
    r.outputPath = output_;
    r.welch = c.welch;
    if (!c.welch) r.spectral = periodogramDefaults();
    if (c.welch) r.spectral.overlap = c.overlap;
    r.spectral.nfft = c.nfft;
    r.spectral.average = c.average;
    Outcome outcome;
    {
      const test::AllocationLimit limit(c.limit);
      outcome = run(r);
    }
    EXPECT_EQ(outcome.message, "Could not allocate memory.") << c.name;
    EXPECT_TRUE(outcome.file.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tavelo
