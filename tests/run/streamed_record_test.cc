// The periodogram and the accurate transform of a record read in blocks against the
// whole-input reference: the input read whole by readAnalysisInput, its samples given to
// periodogram() (which keeps them) or accurateRealTransform(), the file formatted from
// that. The run's file must be byte-identical and its message identical, on the reader's
// fixtures and on texts long enough to cross several of the run's read blocks.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/accurate_spectrum_writer.h"
#include "output/analysis_writer.h"
#include "run/analysis_run.h"
#include "run/message_sink.h"
#include "run/streamed_record.h"
#include "spectrum/accurate_transform.h"
#include "spectrum/spectral_density.h"
#include "tests/input/analysis_fixture.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/compressed_fixtures.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

struct Outcome {
  std::string file;     // the output file, empty when none was written
  std::string message;  // the one message shown, empty on success
};

std::string fieldOf(const std::vector<std::string>& fields, int column) {
  return column >= 1 && static_cast<std::size_t>(column) <= fields.size() ? fields[static_cast<std::size_t>(column - 1)]
                                                                          : std::string();
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// What the whole-input path gives: the analysis file of the periodogram, or the legacy
// layout of the accurate transform of the samples padded with zeros to a power of two.
Outcome reference(const AnalysisRequest& request, const std::string& scratchPath) {
  const AnalysisInputResult read = readAnalysisInput(request);
  if (!read.error.empty()) return {"", read.error};
  const Table& table = read.input.table;
  if (request.output == RunOutput::accurate) {
    std::vector<double> padded = table.samples;
    std::size_t count = 1;
    while (count < padded.size()) count *= 2;
    padded.resize(count, 0.0);
    std::vector<std::complex<double>> spectrum;
    if (!accurateRealTransform(padded, spectrum)) return {"", "no transform"};
    SpectrumDescription description;
    description.header.titleSeen = table.titleSeen;
    description.header.titleText = table.title;
    description.column = table.column;
    description.name = fieldOf(table.names, table.column);
    description.unit = fieldOf(table.units, table.column);
    description.frequency = static_cast<float>(read.input.frequency);
    std::filesystem::remove(scratchPath);
    if (writeAccurateSpectrum(scratchPath, description, spectrum) != OutputFile::Status::ok) return {"", "not written"};
    return {contentOf(scratchPath), ""};
  }
  SpectralOptions options = request.spectral;
  options.samplingFrequency = read.input.frequency;
  const SpectralOutcome outcome = periodogram(table.samples.data(), table.samples.size(), options);
  if (!outcome.result) return {"", outcome.error};
  AnalysisSource source;
  source.inputPath = request.inputPath;
  source.column = table.column;
  source.columnName = fieldOf(table.names, table.column);
  source.unit = fieldOf(table.units, table.column);
  source.title = table.title;
  source.preambleLines = table.preambleLines;
  source.preambleFrequency = table.preambleFrequency;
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
  outcome.file = contentOf(request.outputPath);
  return outcome;
}

AnalysisRequest request(RunOutput output, int column, const std::string& name, MissingRule missing,
                        double frequency = 1000.0) {
  AnalysisRequest r;
  r.output = output;
  r.reading.column.number = column;
  r.reading.column.name = name;
  r.reading.missing = missing;
  r.spectral = periodogramDefaults();
  r.frequency = frequency;
  return r;
}

class StreamedRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = dir_.file("input.txt");
    output_ = dir_.file("output.csv");
    scratch_ = dir_.file("reference.txt");
  }

  void write(const std::string& text) {
    std::ofstream out(input_, std::ios::binary);
    out << text;
  }

  void expectSameAsWhole(const std::string& text, AnalysisRequest r, const std::string& where) {
    write(text);
    r.inputPath = input_;
    r.outputPath = output_;
    ASSERT_TRUE(readsRecordStreamed(r)) << where;
    const Outcome expected = reference(r, scratch_);
    const Outcome streamed = run(r);
    EXPECT_EQ(streamed.message, expected.message) << where;
    EXPECT_TRUE(streamed.file == expected.file) << where << ": the files differ";
  }

  test::TempDir dir_;
  std::string input_;
  std::string output_;
  std::string scratch_;
};

constexpr RunOutput kOutputs[] = {RunOutput::analysis, RunOutput::accurate};

TEST_F(StreamedRecord, EqualsTheWholeInputOnTheFixtures) {
  for (const char* name :
       {"decimal_comma_semicolon.csv", "quoted.csv", "spreadsheet_header.csv", "comments.dat", "bom_title.dat",
        "nan_field.csv", "na_field.csv", "empty_field.csv", "short_line.dat", "no_final_line_feed.dat",
        "regular_time.csv", "scope_preamble.csv", "utf16.csv", "names_with_blanks.csv"}) {
    const std::string text = test::analysisFixture(name);
    for (const RunOutput output : kOutputs) {
      for (const MissingRule missing : {MissingRule::kError, MissingRule::kPrevious}) {
        for (const int column : {1, 2}) {
          expectSameAsWhole(text, request(output, column, "", missing),
                            std::string(name) + " column " + std::to_string(column));
        }
      }
    }
  }
}

// The frequency from the preamble, and a preamble that gives none.
TEST_F(StreamedRecord, TakesTheFrequencyOfThePreamble) {
  for (const char* name : {"scope_preamble.csv", "daq_preamble.txt", "comments.dat"}) {
    for (const RunOutput output : kOutputs) {
      AnalysisRequest r = request(output, 2, "", MissingRule::kError, 0.0);
      r.frequencyFromPreamble = true;
      expectSameAsWhole(test::analysisFixture(name), r, name);
    }
  }
}

// About 10 MB, read in three blocks: a names row, a unit line, missing values and line ends
// of every kind; one with a failure far into the text, one with an unknown column name.
TEST_F(StreamedRecord, EqualsTheWholeInputOnALongText) {
  std::mt19937 random(5);
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  std::string text = "T: long record\nU: s V\ntime,signal\n";
  for (int i = 0; i < 640000; ++i) {
    text += std::to_string(i) + ",";
    text += random() % 5000 == 0 ? "NA" : std::to_string(static_cast<int>(random() % 20001) - 10000) + "e-4";
    text += kEnds[random() % 3];
  }
  for (const RunOutput output : kOutputs) {
    expectSameAsWhole(text, request(output, 0, "signal", MissingRule::kPrevious), "previous");
    expectSameAsWhole(text, request(output, 2, "", MissingRule::kError), "error");
    expectSameAsWhole(text, request(output, 0, "nothing", MissingRule::kZero), "unknown name");
  }
}

// Compressed text read in blocks as it is decompressed: the same files, a short text in
// every format the build reads, a text of several blocks in the fast ones.
TEST_F(StreamedRecord, EqualsTheWholeInputOnCompressedText) {
  std::string text = "T: packed\nC: time signal\n";
  for (int i = 0; i < 330000; ++i) {
    text += std::to_string(i) + " " + std::to_string((i % 20011) * 7919 % 20011 - 10005) + "e-3\n";
  }
  const std::string fixture = test::analysisFixture("comments.dat");
  for (const test::PackingCase& packing : test::builtInPackings()) {
    const std::string packed = test::compressedText(packing.packing, fixture);
    for (const RunOutput output : kOutputs) {
      expectSameAsWhole(packed, request(output, 2, "", MissingRule::kError), std::string(packing.name) + " fixture");
    }
    if (packing.packing != test::Packing::xz) {
      expectSameAsWhole(test::compressedText(packing.packing, text),
                        request(RunOutput::analysis, 2, "", MissingRule::kError), std::string(packing.name) + " long");
    }
  }
}

// The order of failures: the reading's first, then the frequency; no file.
TEST_F(StreamedRecord, ReportsFailuresInTheWholeInputOrder) {
  for (const RunOutput output : kOutputs) {
    expectSameAsWhole("1\n2\n3\n", request(output, 1, "", MissingRule::kError, 0.0), "no frequency");
    expectSameAsWhole("1\n2\nx\n4\n", request(output, 1, "", MissingRule::kError, 0.0), "bad line, no frequency");
    expectSameAsWhole("", request(output, 1, "", MissingRule::kError), "empty");
    AnalysisRequest absent = request(output, 1, "", MissingRule::kError);
    absent.inputPath = input_ + ".absent";
    absent.outputPath = output_;
    const Outcome outcome = run(absent);
    EXPECT_NE(outcome.message.find(absent.inputPath), std::string::npos) << outcome.message;
    EXPECT_TRUE(outcome.file.empty());
  }
}

// The readings it does not serve keep the whole-input reader.
TEST(StreamedRecordChoice, OnlyOneChannelWithoutTimesForThePeriodogramAndTheAccurateTransform) {
  AnalysisRequest r = request(RunOutput::analysis, 2, "", MissingRule::kError);
  EXPECT_TRUE(readsRecordStreamed(r));
  r.welch = true;
  EXPECT_FALSE(readsRecordStreamed(r));
  r = request(RunOutput::accurate, 2, "", MissingRule::kError);
  EXPECT_TRUE(readsRecordStreamed(r));
  r.reading.timeColumn.number = 1;
  EXPECT_FALSE(readsRecordStreamed(r));
  r = request(RunOutput::analysis, 2, "", MissingRule::kError);
  r.reading.moreColumns.push_back(ColumnChoice{3, ""});
  EXPECT_FALSE(readsRecordStreamed(r));
  EXPECT_FALSE(readsRecordStreamed(request(RunOutput::legacy, 2, "", MissingRule::kError)));
  r = request(RunOutput::analysis, 2, "", MissingRule::kError);
  r.legacyReading = true;
  EXPECT_FALSE(readsRecordStreamed(r));
}

// Memory that runs out for the read block or inside the estimate is the run's one
// no-memory message and no file.
TEST_F(StreamedRecord, OutOfMemoryIsItsMessage) {
  // Larger than a block: a smaller file is read in one block of its own size.
  std::string text;
  for (int i = 0; i < 2'000'000; ++i) text += std::to_string(i % 17) + "\n";
  write(text);
  struct Case {
    const char* name;
    RunOutput output;
    std::size_t nfft;
    std::size_t limit;
  };
  // The reading holds blocks of 4 MiB.
  for (const Case& c : {Case{"block", RunOutput::analysis, 0, 2 << 20}, Case{"block", RunOutput::accurate, 0, 2 << 20},
                        Case{"estimate", RunOutput::analysis, 1000000000, 64 << 20}}) {
    AnalysisRequest r = request(c.output, 1, "", MissingRule::kError);
    r.inputPath = input_;
    r.outputPath = output_;
    r.spectral.nfft = c.nfft;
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
