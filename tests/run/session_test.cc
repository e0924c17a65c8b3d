/*
 * Drives a session through its steps, from the header scan over the load and the transform to the
 * output, and checks what each leaves behind when it succeeds or fails. The state decides whether
 * a step has anything to do: computing needs a loaded set, and output needs a result. The header
 * last scanned and the description of the loaded set are kept apart, since a scan may succeed
 * where the load after it fails. A failed step returns a result that is turned into texts for the
 * batch run or the window, and the batch run shows them and ends with a status. The later tests
 * follow that path from failure to message.
 */
#include "run/session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/batch_run.h"
#include "run/message_sink.h"
#include "run/messages.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using Texts = std::vector<std::string>;

// Comparing the whole vector checks the length and the padding zeros along with the values.
std::vector<float> realParts(const std::vector<Complex>& samples) {
  std::vector<float> parts;
  for (const Complex& c : samples) parts.push_back(c.real());
  return parts;
}

// A session that holds a loaded set of three samples, padded to four, and the
// description of that load: a failed load must leave all of it exactly so.
class LoadedSession : public testing::Test {
 protected:
  void SetUp() override {
    // The title, the column 2 and the frequency 50 serve as marks: the refused loads below use
    // another title and other frequencies, so anything that leaked into the description would
    // show.
    const std::string earlier = dir.write("earlier.dat", "T: earlier title\nC: a, b\nU: s, m\n0 7\n0 8\n0 9\n");
    ASSERT_TRUE(session.readHeader(earlier).ok());
    ASSERT_TRUE(session.inputData(earlier, 2, 50.0f).ok());
  }

  // The header is read through loaded() and not header(), because the tests scan the new file
  // before its load is refused, and header() has then moved on.
  void expectEarlierSetIntact() const {
    const SampleSet& set = session.sampleSet();
    EXPECT_EQ(realParts(set.samples), (std::vector<float>{7.0f, 8.0f, 9.0f, 0.0f}));
    EXPECT_EQ(set.N, 4);
    EXPECT_EQ(set.dataPoints, 3);
    EXPECT_EQ(set.zerosPadded, 1);
    EXPECT_EQ(session.loaded().header.titleText, "earlier title");
    EXPECT_EQ(session.loaded().header.unitText, "s, m");
    EXPECT_EQ(session.loaded().column, 2);
    EXPECT_EQ(session.loaded().frequency, 50.0f);
    EXPECT_EQ(session.state(), SessionState::dataLoaded);
  }

  test::TempDir dir;
  Session session;
};

// A field refused before the file is read gives its own failure and no load error; a file refused
// while it is read gives loadFailed, with the load error as the cause.
struct RefusedCase {
  const char* name;
  std::string content;
  int column;
  float frequency;
  std::size_t maxSamples;
  Failure failure;
  LoadError loadError;
};

// The fixture supplies the session that already holds a set, and the second base supplies the row,
// as a TEST_P needs both.
class RefusedInputData : public LoadedSession, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInputData, KeepsTheEarlierSetAndItsDescription) {
  const RefusedCase& c = GetParam();
  const std::string path = dir.write("data.dat", c.content);
  // This scan must succeed: it makes the session's current header "new", so the refused load has
  // something it could wrongly take over.
  ASSERT_TRUE(session.readHeader(path).ok());
  // The limit is set after the earlier load, which held three samples and would itself break the
  // limit of 2 used in the last row.
  session.setLoadLimits(LoadLimits{c.maxSamples});
  const StepResult result = session.inputData(path, c.column, c.frequency);
  EXPECT_EQ(result.failure, c.failure);
  EXPECT_EQ(result.loadError, c.loadError);
  expectEarlierSetIntact();
}

// Taken from a default LoadLimits, so these rows keep to the usual limit if it changes.
constexpr std::size_t kNoLimit = LoadLimits{}.maxSamples;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// NaN and infinity have rows of their own because a plain test for "zero or less" lets both
// through. In ShortLine the second data line lacks column 2. BeyondTheLimit offers three samples
// where two are allowed and gets the memory error without using up any memory.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInputData,
    testing::Values(
        RefusedCase{"ColumnZero", "T: new\n1\n", 0, 10.0f, kNoLimit, Failure::columnError, LoadError::none},
        RefusedCase{"FrequencyZero", "T: new\n1\n", 1, 0.0f, kNoLimit, Failure::frequencyError, LoadError::none},
        RefusedCase{"FrequencyNaN", "T: new\n1\n", 1, kNaN, kNoLimit, Failure::frequencyError, LoadError::none},
        RefusedCase{"FrequencyInfinite", "T: new\n1\n", 1, kInf, kNoLimit, Failure::frequencyError, LoadError::none},
        RefusedCase{"ShortLine", "T: new\n1 2\n3\n", 2, 10.0f, kNoLimit, Failure::loadFailed, LoadError::columnError},
        RefusedCase{"BeyondTheLimit", "T: new\n1\n2\n3\n", 1, 10.0f, 2, Failure::loadFailed, LoadError::noMemory}),
    test::RowName());

TEST_F(LoadedSession, AFileThatCannotBeOpenedKeepsEverything) {
  const std::string missing = dir.file("missing.dat");
  EXPECT_EQ(session.readHeader(missing).failure, Failure::headerNotOpened);
  // A scan that fails leaves the header alone, while one that succeeds replaces it whole.
  EXPECT_EQ(session.header().titleText, "earlier title");  // the last scan that worked
  const StepResult result = session.inputData(missing, 1, 10.0f);
  EXPECT_EQ(result.failure, Failure::loadFailed);
  EXPECT_EQ(result.loadError, LoadError::notOpened);
  // The path goes with the result, because the message shown to the user names the file.
  EXPECT_EQ(result.path, missing);
  expectEarlierSetIntact();
}

TEST_F(LoadedSession, ALoadIsDescribedByTheHeaderColumnAndFrequencyInEffectThen) {
  const std::string path = dir.write("bridge.dat", "T: Bridge test\nC: time, strain\n1 2\n");
  ASSERT_TRUE(session.readHeader(path).ok());
  ASSERT_TRUE(session.inputData(path, 2, 250.0f).ok());
  // A later scan of another file changes the header, not the description of the load.
  ASSERT_TRUE(session.readHeader(dir.write("other.dat", "T: other\nU: V\n")).ok());
  const SpectrumDescription& loaded = session.loaded();
  // Each header line is a text and a flag for whether it was found. The file has no unit line, so
  // the last pair is empty and false; the unit "V" of the later scan must not appear there.
  EXPECT_EQ(loaded.header, (HeaderLines{"Bridge test", true, "time, strain", true, "", false}));
  EXPECT_EQ(loaded.column, 2);
  EXPECT_EQ(loaded.frequency, 250.0f);
  EXPECT_EQ(session.header().titleText, "other");
}

TEST_F(LoadedSession, ASecondScanForgetsWhatTheFirstFound) {
  ASSERT_TRUE(session.readHeader(dir.write("second.dat", "T: two\n1 2\n")).ok());
  // The fixture's file had column and unit lines and this one has only a title, so both must go
  // back to empty and not found.
  EXPECT_EQ(session.header(), (HeaderLines{"two", true, "", false, "", false}));
}

TEST(Session, AFullSetReplacesAPaddedOne) {
  std::string thousand;
  std::string full;
  // One pass builds both files: 1000 lines of one column, and 1024 lines whose second column holds
  // the negative numbers. The opposite signs make a sample left over from the first load visible
  // at every index but 0.
  for (int i = 0; i < 1024; ++i) {
    if (i < 1000) thousand += std::to_string(i) + "\n";
    full += "x " + std::to_string(-i) + "\n";
  }
  test::TempDir dir;
  Session session;
  ASSERT_TRUE(session.inputData(dir.write("thousand.dat", thousand), 1, 10.0f).ok());
  ASSERT_EQ(session.sampleSet().N, 1024);
  // 1000 samples are padded to the next power of two, 1024, which takes 24 zeros.
  ASSERT_EQ(session.sampleSet().zerosPadded, 24);

  // The second file already has 1024 samples, so a count of zeros left from the first load would
  // show. The "x" in column 1 does no harm, as only column 2 is asked for.
  ASSERT_TRUE(session.inputData(dir.write("full.dat", full), 2, 10.0f).ok());
  const SampleSet& set = session.sampleSet();
  EXPECT_EQ(set.dataPoints, 1024);
  EXPECT_EQ(set.zerosPadded, 0);
  EXPECT_EQ(set.N, 1024);
  ASSERT_EQ(set.samples.size(), 1024u);
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(set.samples[static_cast<std::size_t>(i)].real(), float(-i));
}

// A step called too early is not an error: it succeeds and does nothing, so a caller cannot tell
// from ok() alone that a spectrum or a file was made.
TEST(Session, ComputeAndOutputFollowTheState) {
  test::TempDir dir;
  Session session;
  const std::string out = dir.file("out.txt");
  // Nothing loaded: both steps do nothing.
  EXPECT_TRUE(session.compute().ok());
  EXPECT_TRUE(session.outputData(out).ok());
  EXPECT_FALSE(test::readFile(out).exists);
  EXPECT_TRUE(session.spectrum().empty());

  ASSERT_TRUE(session.inputData(dir.write("in.dat", "1\n2\n3\n4\n"), 1, 4.0f).ok());
  EXPECT_TRUE(session.spectrum().empty());
  ASSERT_TRUE(session.compute().ok());
  EXPECT_EQ(session.state(), SessionState::spectrumReady);
  // The samples 1 to 4 add up to 10, and 10 / 4 is 2.5. The first bin of the spectrum holds the
  // same sum over N, so it must agree.
  EXPECT_EQ(session.statistics().average, 2.5f);
  ASSERT_EQ(session.spectrum().size(), 4u);
  EXPECT_EQ(session.spectrum()[0].real(), 2.5f);  // the mean, after the division by N
  // A second compute of the same load would transform the spectrum: it does nothing.
  ASSERT_TRUE(session.compute().ok());
  // Transforming the spectrum again would put a quarter of the first sample here, 0.25 in place of
  // 2.5.
  EXPECT_EQ(session.spectrum()[0].real(), 2.5f);
  ASSERT_TRUE(session.outputData(out).ok());
  EXPECT_TRUE(test::readFile(out).exists);
}

TEST(Session, AFailedTransformKeepsTheSamplesAndTheState) {
  Session session;
  // Adopting skips the padding that a load does, which is how a set of three samples, a length the
  // transform refuses, gets into the session.
  session.adopt(SampleSet{{Complex(1), Complex(2), Complex(6)}, 3, 3, 0}, SpectrumDescription{});
  const StepResult result = session.compute();
  EXPECT_EQ(result.failure, Failure::transformFailed);
  // The state stays at dataLoaded, so no spectrum is offered and the samples must still be the
  // original ones, as the next line checks.
  EXPECT_EQ(session.state(), SessionState::dataLoaded);
  EXPECT_EQ(session.sampleSet().samples[2].real(), 6.0f);
  EXPECT_EQ(session.statistics().variance, 7.0f);
}

// The texts are compared as ordered lists, one for each face, so a message out of turn fails as a
// missing one does.
struct MessageCase {
  const char* name;
  StepResult result;
  Texts batch;
  Texts window;
};

class MessageTexts : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTexts, InTheOrderShownByEachFace) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(messageTexts(c.result, Face::batch), c.batch);
  EXPECT_EQ(messageTexts(c.result, Face::window), c.window);
}

// The two faces differ only for a failed load. Its closing line names the file, and a wrong column
// number or a lack of memory puts its own line before that; a file that was not opened gives the
// closing line alone. A text from the reader passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTexts,
    testing::Values(
        MessageCase{"Success", StepResult(), {}, {}},
        MessageCase{"HeaderNotOpened",
                    StepResult(Failure::headerNotOpened, "in.dat"),
                    {"Could not open in.dat."},
                    {"Could not open in.dat."}},
        MessageCase{"ColumnError", StepResult(Failure::columnError), {"Column error."}, {"Column error."}},
        MessageCase{"FrequencyError", StepResult(Failure::frequencyError), {"Frequency error."}, {"Frequency error."}},
        MessageCase{"LoadNotOpened",
                    StepResult(Failure::loadFailed, "in.dat", LoadError::notOpened),
                    {"Could not open in.dat."},
                    {"Could not open file in.dat or column error."}},
        MessageCase{"LoadColumnNumberError",
                    StepResult(Failure::loadFailed, "in.dat", LoadError::columnError),
                    {"Column number error.", "Could not open in.dat."},
                    {"Column number error.", "Could not open file in.dat or column error."}},
        MessageCase{"LoadNoMemory",
                    StepResult(Failure::loadFailed, "in.dat", LoadError::noMemory),
                    {"Could not allocate memory.", "Could not open in.dat."},
                    {"Could not allocate memory.", "Could not open file in.dat or column error."}},
        MessageCase{"TransformFailed",
                    StepResult(Failure::transformFailed),
                    {"Could not compute FFT."},
                    {"Could not compute FFT."}},
        MessageCase{"OutputNotOpened",
                    StepResult(Failure::outputNotOpened, "out.txt"),
                    {"Could not open out.txt."},
                    {"Could not open out.txt."}},
        MessageCase{"OutputNotWritten",
                    StepResult(Failure::outputNotWritten, "out.txt"),
                    {"Could not write out.txt."},
                    {"Could not write out.txt."}},
        MessageCase{"InputNotOpened",
                    StepResult(Failure::inputNotOpened, "in.csv"),
                    {"Could not open in.csv."},
                    {"Could not open in.csv."}},
        MessageCase{
            "NoMemory", StepResult(Failure::noMemory), {"Could not allocate memory."}, {"Could not allocate memory."}},
        MessageCase{"DescribedByTheReader",
                    StepResult::describedBy("line 2: column 1 is \"NA\", not a number"),
                    {"line 2: column 1 is \"NA\", not a number"},
                    {"line 2: column 1 is \"NA\", not a number"}}),
    test::RowName());

// Every writer's three-way status reaches the user as one text, through one function.
TEST(OutputMessage, OneTextForEachStatus) {
  EXPECT_EQ(outputMessage(OutputFile::Status::ok, "out.svg"), "");
  EXPECT_EQ(outputMessage(OutputFile::Status::openFailed, "out.svg"), "Could not open out.svg.");
  EXPECT_EQ(outputMessage(OutputFile::Status::writeFailed, "out.svg"), "Could not write out.svg.");
  // The same three statuses as a step's result: ok stays a success, and the other two become
  // failures that carry the path for the message.
  EXPECT_TRUE(outputResult(OutputFile::Status::ok, "out.svg").ok());
  EXPECT_EQ(outputResult(OutputFile::Status::openFailed, "out.svg").failure, Failure::outputNotOpened);
  EXPECT_EQ(outputResult(OutputFile::Status::writeFailed, "out.svg").path, "out.svg");
}

TEST(BatchRun, ChecksTheFieldsBeforeItOpensAnyFileAndStopsAtTheFirstFailure) {
  test::TempDir dir;
  const std::string in = dir.write("in.dat", "1 2\n3 4\n");
  const std::string out = dir.file("out.txt");
  struct Row {
    RunFields fields;
    int status;
    Texts messages;
  };
  // The first two rows name a missing file and still report the field, which shows that the fields
  // are checked first. The third gives one message, not one each for the scan and the load,
  // because the run stops at the first failure. The row that succeeds must stay last: all rows
  // share one folder, and its output file would make the check for a missing file fail in any row
  // after it.
  const Row rows[] = {
      {{dir.file("missing.dat"), out, 0, 10.0f, 5}, 1, {"Column error."}},
      {{dir.file("missing.dat"), out, 1, -1.0f, 5}, 1, {"Frequency error."}},
      {{dir.file("missing.dat"), out, 1, 10.0f, 5}, 1, {"Could not open " + dir.file("missing.dat") + "."}},
      {{in, out, 3, 10.0f, 5}, 1, {"Column number error.", "Could not open " + in + "."}},
      {{in, dir.file("no/such/folder/out.txt"), 1, 10.0f, 5},
       1,
       {"Could not open " + dir.file("no/such/folder/out.txt") + "."}},
      {{in, out, 2, 10.0f, 5}, 0, {}},
  };
  for (const Row& row : rows) {
    // A new session for each row, so that no set or header carries over from the row before.
    Session session(row.fields);
    RecordingSink sink;
    EXPECT_EQ(runBatch(session, sink), row.status) << row.fields.inputPath;
    EXPECT_EQ(sink.messages, row.messages);
    // The output file appears only when the run succeeds; a refused run must not leave an empty
    // one behind.
    EXPECT_EQ(test::readFile(out).exists, row.status == 0);
    if (row.status == 0) {
      // The run loaded and transformed a set, but nothing of it can be read from the session
      // afterwards.
      EXPECT_EQ(session.state(), SessionState::noData);  // the set is released
    }
  }
}

}  // namespace
}  // namespace tavelo
