// The built tavelo program, run as a user runs it: whole output files compared byte for
// byte with spectra computed independently (tests/e2e/reference_spectrum.py), and every
// failure with its messages, their order, the exit status and the files left alone.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/messages.h"
#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

using test::sourceFile;

// Runs the built binary as a child process and judges it by exit status, both output streams and
// the files it leaves. Tables of cases feed the parameterised tests: spectrum rows pair an input
// with a reference file, failure rows pair arguments with the exact error text, and a range of
// counts covers command lines too short for a batch run. Single tests cover replaced files, links,
// a full disk and the information flags. A test that needs files makes its own temporary folder,
// so the runs share no state.
struct SpectrumCase {
  const char* name;
  const char* input;  // relative to the repository
  // Column and frequency stay text because they go onto the command line as they are; parsing them
  // is part of what is tested.
  const char* column;
  const char* frequency;
  const char* expected;  // relative to the repository
};

class BatchSpectrum : public testing::TestWithParam<SpectrumCase> {};

// The fifth field, "x", is what makes this a batch run, since four fields or fewer ask for the
// window. Existence is asserted before the bytes are compared, so an absent reference file is
// reported as absent and not as a difference in content.
TEST_P(BatchSpectrum, WritesExactlyTheIndependentlyComputedFile) {
  const SpectrumCase& c = GetParam();
  TempDir dir;
  const std::string output = dir.file("spectrum.txt");
  const auto run = runProgram(taveloBinary(), {sourceFile(c.input), output, c.column, c.frequency, "x"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, "");
  const auto written = readFile(output);
  const auto expected = readFile(sourceFile(c.expected));
  ASSERT_TRUE(expected.exists);
  ASSERT_TRUE(written.exists);
  EXPECT_EQ(written.bytes, expected.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, BatchSpectrum,
                         testing::Values(SpectrumCase{"BridgeStrain", "examples/bridge.dat", "2", "100",
                                                      "tests/e2e/data/bridge-strain.expected"},
                                         SpectrumCase{"GearboxWithCarriageReturns", "examples/gearbox.dat", "2", "1000",
                                                      "tests/e2e/data/gearbox-accel.expected"},
                                         SpectrumCase{"ToneWithoutHeader", "examples/tone.dat", "1", "8000",
                                                      "tests/e2e/data/tone.expected"},
                                         SpectrumCase{"ThreeValuesPaddedToFour", "tests/e2e/data/three-values.dat", "1",
                                                      "4", "tests/e2e/data/three-values.expected"},
                                         SpectrumCase{"NoDataLinesGiveOneZeroSample", "tests/e2e/data/header-only.dat",
                                                      "2", "50", "tests/e2e/data/header-only.expected"},
                                         SpectrumCase{"LabelAndUnitOfTheSecondColumn", "tests/e2e/data/volts.dat", "2",
                                                      "2", "tests/e2e/data/volts.expected"},
                                         SpectrumCase{"OverflowGivesMarkers", "tests/e2e/data/overflow.dat", "2", "10",
                                                      "tests/e2e/data/overflow.expected"}),
                         test::RowName());

// The sixth field must change nothing: the result is held against the same reference file as the
// five-field run of this input.
TEST(BatchRun, SixFieldsRunLikeFive) {
  TempDir dir;
  const std::string output = dir.file("out.txt");
  const auto run =
      runProgram(taveloBinary(), {sourceFile("tests/e2e/data/three-values.dat"), output, "1", "4", "x", "y"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(output).bytes, readFile(sourceFile("tests/e2e/data/three-values.expected")).bytes);
}

// The old content is 100000 bytes of 'z', so a write that failed to truncate the file would leave
// a tail of them and break the byte comparison.
TEST(BatchRun, ReplacesAnExistingLongerFile) {
  TempDir dir;
  const std::string output = dir.write("out.txt", std::string(100000, 'z'));
  // The mode is set explicitly because the one a new file gets depends on the umask. Deleting and
  // recreating the file would typically give 0644 and show up below.
  chmod(output.c_str(), 0640);
  const auto run = runProgram(taveloBinary(), {sourceFile("tests/e2e/data/three-values.dat"), output, "1", "4", "x"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(output).bytes, readFile(sourceFile("tests/e2e/data/three-values.expected")).bytes);
  struct stat info;
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
}

TEST(BatchRun, FollowsASymbolicLinkToTheFileItNames) {
  TempDir dir;
  const std::string real = dir.write("real.txt", "old");
  const std::string link = dir.file("link.txt");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  const auto run = runProgram(taveloBinary(), {sourceFile("tests/e2e/data/three-values.dat"), link, "1", "4", "x"});
  EXPECT_EQ(run.exitStatus, 0);
  struct stat info;
  // lstat describes the link itself, where stat would follow it. A program that renamed a finished
  // file over the link would fail here and leave "old" in the real file.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(readFile(real).bytes, readFile(sourceFile("tests/e2e/data/three-values.expected")).bytes);
}

// Each failure: its messages in order on standard error, exit status 1, and no output
// file created or changed. "@IN", "@OUT" and "@DIR" stand for paths of the test's folder,
// "@SRC" for the source tree. The runs see no display, so a run that wrongly asks for the
// window says so instead of waiting.
struct FailureCase {
  const char* name;
  // Placeholders are needed because the temporary folder exists only once the test runs, after
  // this table has been written down.
  std::vector<std::string> arguments;
  std::string expectedError;
};

// Replaces every occurrence of each placeholder. With a folder /tmp/a, "@DIR/missing.dat" becomes
// "/tmp/a/missing.dat". Arguments and expected messages both pass through here, so they name the
// same paths.
std::string substitute(std::string text, const std::string& in, const std::string& out, const std::string& dir) {
  // The first element spells out std::pair because the element type is deduced from it; the plain
  // braced ones then convert to that type.
  for (const auto& [key, value] :
       {std::pair{std::string("@IN"), in}, {"@OUT", out}, {"@DIR", dir}, {"@SRC", std::string(TAVELO_SOURCE_DIR)}}) {
    // Each search starts again from the beginning of the text, so a value must not contain its own
    // key or the loop would not end.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

class BatchFailure : public testing::TestWithParam<FailureCase> {};

// In the child before the program starts: no display to open a window on, and a deadline.
bool withoutDisplay() {
  // A pending alarm survives exec, so SIGALRM ends a hung program after 60 seconds.
  alarm(60);
  // QT_QPA_PLATFORM goes too, since a value such as "offscreen" would let Qt start without a
  // display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
  return true;
}

TEST_P(BatchFailure, ReportsInOrderAndTouchesNoFile) {
  const FailureCase& c = GetParam();
  TempDir dir;
  // Two values per line: column 2 is valid and column 3 is the first one beyond the fields.
  const std::string in = dir.write("in.dat", "C: t v\n0 1\n1 2\n2 3\n");
  // The output file starts with known content, so even opening it for truncation before the
  // failure would be noticed.
  const std::string out = dir.write("out.txt", "earlier spectrum\r\n");
  std::vector<std::string> arguments;
  for (const std::string& a : c.arguments) arguments.push_back(substitute(a, in, out, dir.path().string()));
  const auto run = runProgram(taveloBinary(), arguments, withoutDisplay);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, substitute(c.expectedError, in, out, dir.path().string()));
  EXPECT_EQ(readFile(out).bytes, "earlier spectrum\r\n");
  // The two expected entries are in.dat and out.txt; a third would be a leftover temporary file or
  // a wrongly created path.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u) << "no other file is left in the folder";
}

// A name of 320 characters exceeds the usual limit of 255 bytes for one path component, so opening
// it fails whether it is read or written.
const std::string kLongPath = "@DIR/" + std::string(320, 'p');

// Some rows also pin the order of checks: ColumnZero names a missing input yet expects only the
// column message, so the column is checked before the input is opened. The value 1e39 fits a
// double but lies above the largest single-precision number, about 3.4e38. In the last row the
// empty second argument keeps its place, which makes the output path the third field, and that is
// no column number.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchFailure,
    testing::Values(
        FailureCase{
            "MissingInput", {"@DIR/missing.dat", "@OUT", "2", "10", "x"}, "tavelo: Could not open @DIR/missing.dat.\n"},
        FailureCase{"InputIsAFolder", {"@DIR", "@OUT", "2", "10", "x"}, "tavelo: Could not open @DIR.\n"},
        FailureCase{"ColumnBeyondTheFields",
                    {"@IN", "@OUT", "3", "10", "x"},
                    "tavelo: Column number error.\ntavelo: Could not open @IN.\n"},
        FailureCase{"ColumnZero", {"@DIR/missing.dat", "@OUT", "0", "10", "x"}, "tavelo: Column error.\n"},
        FailureCase{"ColumnNegative", {"@IN", "@OUT", "-1", "10", "x"}, "tavelo: Column error.\n"},
        FailureCase{"ColumnNotANumber", {"@IN", "@OUT", "two", "10", "x"}, "tavelo: Column error.\n"},
        FailureCase{"FrequencyZero", {"@IN", "@OUT", "2", "0", "x"}, "tavelo: Frequency error.\n"},
        FailureCase{"FrequencyNegative", {"@IN", "@OUT", "2", "-5", "x"}, "tavelo: Frequency error.\n"},
        FailureCase{"FrequencyNotANumber", {"@IN", "@OUT", "2", "fast", "x"}, "tavelo: Frequency error.\n"},
        FailureCase{"FrequencyInfinite", {"@IN", "@OUT", "2", "1e39", "x"}, "tavelo: Frequency error.\n"},
        FailureCase{"OutputFolderMissing",
                    {"@IN", "@DIR/none/out.txt", "2", "10", "x"},
                    "tavelo: Could not open @DIR/none/out.txt.\n"},
        FailureCase{"OutputIsAFolder", {"@IN", "@DIR", "2", "10", "x"}, "tavelo: Could not open @DIR.\n"},
        FailureCase{
            "InputPathTooLong", {kLongPath, "@OUT", "2", "10", "x"}, "tavelo: Could not open " + kLongPath + ".\n"},
        FailureCase{
            "OutputPathTooLong", {"@IN", kLongPath, "2", "10", "x"}, "tavelo: Could not open " + kLongPath + ".\n"},
        // A short line after good ones fails the whole load.
        FailureCase{"ShortLineAfterDataLines",
                    {"@SRC/tests/e2e/data/short-line.dat", "@OUT", "2", "10", "x"},
                    "tavelo: Column number error.\ntavelo: Could not open @SRC/tests/e2e/data/short-line.dat.\n"},
        // An empty argument is an empty field: an empty path cannot be opened, and the
        // fields after it stay where they are.
        FailureCase{"EmptyInputArgument", {"", "@OUT", "2", "10", "x"}, "tavelo: Could not open .\n"},
        FailureCase{"EmptyOutputArgument", {"@IN", "", "2", "10", "x"}, "tavelo: Could not open .\n"},
        FailureCase{
            "EmptyArgumentKeepsTheFieldsInPlace", {"@IN", "", "@OUT", "2", "10", "x"}, "tavelo: Column error.\n"}),
    test::RowName());

// One to four fields ask for the window, never the batch run: with no display there is
// one message, exit status 1 and no file, whatever the fields hold.
class FewerThanFiveFields : public testing::TestWithParam<int> {};

TEST_P(FewerThanFiveFields, NeverStartTheBatchRun) {
  TempDir dir;
  const std::string in = dir.write("in.dat", "1\n2\n3\n");
  const std::string out = dir.file("out.txt");
  // With a fifth field these would be a complete batch command, so only the count keeps the run
  // from starting. A parameter of 2 passes just the two paths; one above 4 would read past the end
  // of this list.
  const std::vector<std::string> fields = {in, out, "1", "10"};
  const auto run =
      runProgram(taveloBinary(), std::vector<std::string>(fields.begin(), fields.begin() + GetParam()), withoutDisplay);
  EXPECT_EQ(run.exitStatus, 1);
  const std::string noDisplay = "tavelo: " + std::string(messages::kNoDisplay) + "\n";
  const std::string noWindow = "tavelo: " + std::string(messages::kNoWindowInThisBuild) + "\n";
  // Which message appears depends on whether the build includes the window, so either is accepted,
  // but nothing beside it.
  EXPECT_TRUE(run.standardError == noDisplay || run.standardError == noWindow) << run.standardError;
  EXPECT_FALSE(readFile(out).exists);
}

INSTANTIATE_TEST_SUITE_P(Counts, FewerThanFiveFields, testing::Values(1, 2, 3, 4));

// On Linux /dev/full opens normally and fails each write with "no space left", which is why the
// message says "write" and not "open". The program has to notice an error that buffering may delay
// until the flush or close.
TEST(BatchRun, AFullDiskIsAWriteError) {
  TempDir dir;
  const std::string in = dir.write("in.dat", "1\n2\n");
  const auto run = runProgram(taveloBinary(), {in, "/dev/full", "1", "10", "x"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write /dev/full.\n");
}

// These single arguments are answered directly, although one ordinary field would ask for the
// window. The version line is compared whole, while the help is only searched for its usage line,
// so its wording can grow without breaking the test.
TEST(BatchRun, HelpAndVersionGoToStandardOutput) {
  const auto version = runProgram(taveloBinary(), {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "Tavelo 1.01\n");
  for (const char* flag : {"--help", "-h"}) {
    const auto help = runProgram(taveloBinary(), {flag});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("Usage: tavelo"), std::string::npos);
    EXPECT_EQ(help.standardError, "");
  }
}

}  // namespace
}  // namespace tavelo
