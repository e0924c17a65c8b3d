// Where the peaks table and the analysis file go, through the built program: the table
// is standard output's, alone without an OUTPUT or a format, beside the file with one,
// and a command line that puts both on standard output is refused.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

std::string bridge() { return std::string(TAVELO_SOURCE_DIR) + "/examples/bridge.dat"; }

int lineCount(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

TEST(PeaksOutput, TheTableAloneWithoutOutputOrFormat) {
  TempDir dir;
  const auto run = runProgram(taveloBinary(), {"--window=hann", bridge(), "-c", "strain", "-f", "100", "--peaks=3"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  ASSERT_EQ(lineCount(run.standardOutput), 4) << run.standardOutput;
  EXPECT_EQ(run.standardOutput.rfind("# frequency [Hz]\tpsd [(um/m)^2/Hz]\t", 0), 0u) << run.standardOutput;
  EXPECT_EQ(run.standardOutput.find("# tool:"), std::string::npos);

  // With an OUTPUT: the same table, and the analysis file the run without peaks writes.
  const std::string withPeaks = dir.file("with.csv");
  const std::string without = dir.file("without.csv");
  const auto both =
      runProgram(taveloBinary(), {"--window=hann", bridge(), withPeaks, "-c", "strain", "-f", "100", "--peaks=3"});
  ASSERT_EQ(both.exitStatus, 0) << both.standardError;
  EXPECT_EQ(both.standardOutput, run.standardOutput);
  ASSERT_EQ(runProgram(taveloBinary(), {"--window=hann", bridge(), without, "-c", "strain", "-f", "100"}).exitStatus,
            0);
  ASSERT_TRUE(readFile(withPeaks).exists);
  EXPECT_EQ(readFile(withPeaks).bytes, readFile(without).bytes);
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;  // after INPUT
};

class PeaksAndFileOnStandardOutput : public testing::TestWithParam<RefusedCase> {};

TEST_P(PeaksAndFileOnStandardOutput, AreRefused) {
  std::vector<std::string> arguments = {bridge()};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError,
            "tavelo: --peaks writes its table to standard output; give the analysis file an OUTPUT path; see "
            "'tavelo --help'\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeaksAndFileOnStandardOutput,
    testing::Values(RefusedCase{"DashAsOutput", {"-", "-c", "2", "-f", "100", "--peaks"}},
                    RefusedCase{"FormatWithoutOutput", {"-c", "2", "-f", "100", "--peaks", "--format=tsv"}},
                    RefusedCase{"DashWithAnAnalysisOption",
                                {"-o", "-", "-c", "2", "-f", "100", "--peaks=2", "--window=hann"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavelo
