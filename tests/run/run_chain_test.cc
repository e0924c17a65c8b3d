// The run's one chain of steps: a legacy-layout request read by the analysis rules gives
// the five-field run's file on a plain input, the picture steps come after the file and
// fail the run as any step does, and the frequency the legacy file names must survive its
// rounding to single precision.

#include "run/analysis_run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/batch_run.h"
#include "run/message_sink.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;

AnalysisRequest legacyRequest(const std::string& input, const std::string& output, RunOutput layout) {
  AnalysisRequest request;
  request.inputPath = input;
  request.outputPath = output;
  request.reading.column.number = 2;
  request.frequency = 100.0;
  request.legacyFrequency = 100.0f;
  request.output = layout;
  return request;
}

struct PlainInput {
  const char* name;
  const char* text;
};

class SameLegacyFile : public testing::TestWithParam<PlainInput> {};

// Numbers that are floats exactly, a header of title, names and units: both readings see
// the same samples and the same header, so the files are the same byte for byte.
TEST_P(SameLegacyFile, AsTheRunWithoutOptions) {
  test::TempDir dir;
  const std::string input = dir.write("in.dat", GetParam().text);
  Session session(RunFields{input, dir.file("five.txt"), 2, 100.0f, 5});
  RecordingSink sink;
  ASSERT_EQ(runBatch(session, sink), 0);
  ASSERT_EQ(runAnalysis(legacyRequest(input, dir.file("options.txt"), RunOutput::legacy), sink), 0);
  EXPECT_EQ(sink.messages, std::vector<std::string>{});
  const test::FileContent five = test::readFile(dir.file("five.txt"));
  ASSERT_TRUE(five.exists);
  EXPECT_EQ(test::readFile(dir.file("options.txt")).bytes, five.bytes);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SameLegacyFile,
                         testing::Values(PlainInput{"Bare", "0 1\n1 -2.5\n2 0.25\n"},
                                         PlainInput{"Header", "T: Deck run\nC: time strain\nU: s um/m\n0 1\n1 3\n"},
                                         PlainInput{"NoUnitForTheColumn", "C: time strain\nU: s\n0 1\n1 3\n2 5\n"},
                                         PlainInput{"FiveSamplesPadded", "0 1\n0 2\n0 3\n0 4\n0 5\n"}),
                         test::RowName());

TEST(RunChain, ThePictureComesAfterTheLegacyFileAndItsFailureFailsTheRun) {
  test::TempDir dir;
  const std::string input = dir.write("in.dat", "0 1\n1 3\n");
  const std::string output = dir.file("out.txt");
  AnalysisRequest request = legacyRequest(input, output, RunOutput::legacy);
  bool fileWasThere = false;
  std::size_t spectrumSize = 0;
  request.legacyPicture = [&](const Session& session) {
    fileWasThere = test::readFile(output).exists;
    spectrumSize = session.spectrum().size();
    return outputResult(OutputFile::Status::openFailed, "p.svg");
  };
  RecordingSink sink;
  EXPECT_EQ(runAnalysis(request, sink), 1);
  EXPECT_TRUE(fileWasThere);
  EXPECT_EQ(spectrumSize, 2u);
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Could not open p.svg."});
}

TEST(RunChain, TheAnalysisPictureGetsTheEstimateAfterTheAnalysisFile) {
  test::TempDir dir;
  const std::string input = dir.write("in.dat", "C: t v\nU: s V\n0 1\n1 3\n2 1\n3 3\n");
  AnalysisRequest request = legacyRequest(input, dir.file("out.csv"), RunOutput::analysis);
  request.spectral = periodogramDefaults();
  std::string unit;
  std::size_t bins = 0;
  request.picture = [&](const SpectralResult& result, const AnalysisSource& source) {
    unit = source.unit;
    bins = result.values.size();
    return StepResult::describedBy("no picture today");
  };
  RecordingSink sink;
  EXPECT_EQ(runAnalysis(request, sink), 1);
  EXPECT_TRUE(test::readFile(dir.file("out.csv")).exists);
  EXPECT_EQ(unit, "V");
  EXPECT_EQ(bins, 3u);
  EXPECT_EQ(sink.messages, std::vector<std::string>{"no picture today"});
}

struct FrequencyCase {
  const char* name;
  const char* text;  // times in column 1
  RunOutput layout;
  int status;
  std::vector<std::string> messages;
};

class LegacyFrequency : public testing::TestWithParam<FrequencyCase> {};

// The time column's frequency is rounded to single precision for the legacy file: one
// beyond the float range is a frequency error, not a file of infinite frequencies.
TEST_P(LegacyFrequency, FromTheTimeColumnRoundedToSinglePrecision) {
  const FrequencyCase& c = GetParam();
  test::TempDir dir;
  AnalysisRequest request = legacyRequest(dir.write("in.dat", c.text), dir.file("out.txt"), c.layout);
  request.reading.timeColumn.number = 1;
  request.frequency = 0.0;
  request.legacyFrequency = 0.0f;
  RecordingSink sink;
  EXPECT_EQ(runAnalysis(request, sink), c.status);
  EXPECT_EQ(sink.messages, c.messages);
  EXPECT_EQ(test::readFile(dir.file("out.txt")).exists, c.status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyFrequency,
    testing::Values(FrequencyCase{"Usable", "0 1\n0.5 2\n", RunOutput::legacy, 0, {}},
                    FrequencyCase{"BeyondFloatLegacy", "0 1\n1e-300 2\n", RunOutput::legacy, 1, {"Frequency error."}},
                    FrequencyCase{
                        "BeyondFloatAccurate", "0 1\n1e-300 2\n", RunOutput::accurate, 1, {"Frequency error."}}),
    test::RowName());

}  // namespace
}  // namespace tavelo
