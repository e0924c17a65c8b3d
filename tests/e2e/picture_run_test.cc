// Pictures from the command line: an OUTPUT ending in .csv or .tsv asks a run with options
// for that analysis file and the picture shows its estimate; --plot without OUTPUT writes
// the picture alone; five fields alone keep the legacy file whatever its name.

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

std::size_t filesIn(const TempDir& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
  return count;
}

TEST(PictureRun, AnOutputEndingInCsvIsTheAnalysisFileAndThePictureItsEstimate) {
  TempDir dir;
  const auto run = runProgram(taveloBinary(), {bridge(), "-c", "2", "-f", "100", "-o", dir.file("b.csv"),
                                               "--plot=" + dir.file("b.svg"), "--db"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  const std::string file = readFile(dir.file("b.csv")).bytes;
  EXPECT_EQ(file.rfind("# tool: Tavelo", 0), 0u) << file.substr(0, 200);
  EXPECT_NE(file.find("psd [(um/m)^2/Hz]"), std::string::npos);
  const std::string svg = readFile(dir.file("b.svg")).bytes;
  EXPECT_NE(svg.find(">PSD [dB (um/m)^2/Hz]</text>"), std::string::npos);
  // .TSV in any case asks for tab-separated columns.
  ASSERT_EQ(runProgram(taveloBinary(), {bridge(), "-c2", "-f100", "-o", dir.file("b.TSV")}).exitStatus, 0);
  EXPECT_NE(readFile(dir.file("b.TSV")).bytes.find("\nfrequency [Hz]\tpsd [(um/m)^2/Hz]\t"), std::string::npos);
}

TEST(PictureRun, APlotWithoutOutputIsWrittenAlone) {
  TempDir dir;
  const auto run =
      runProgram(taveloBinary(), {bridge(), "-c", "2", "-f", "100", "--plot=" + dir.file("a.svg"), "--db"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(filesIn(dir), 1u);
  const std::string svg = readFile(dir.file("a.svg")).bytes;
  EXPECT_NE(svg.find(">PSD [dB (um/m)^2/Hz]</text>"), std::string::npos);
  // With the peaks, their table goes to standard output beside the picture.
  const auto peaks = runProgram(taveloBinary(), {bridge(), "-c2", "-f100", "--plot=" + dir.file("p.svg"), "--peaks=3"});
  ASSERT_EQ(peaks.exitStatus, 0) << peaks.standardError;
  EXPECT_NE(peaks.standardOutput.find("# frequency [Hz]"), std::string::npos);
  EXPECT_EQ(filesIn(dir), 2u);
}

TEST(PictureRun, FiveFieldsAloneKeepTheLegacyFileNamedCsv) {
  TempDir dir;
  const std::string legacy = dir.file("legacy.txt");
  const std::string named = dir.file("legacy.csv");
  ASSERT_EQ(runProgram(taveloBinary(), {bridge(), legacy, "2", "100", "x"}).exitStatus, 0);
  ASSERT_EQ(runProgram(taveloBinary(), {bridge(), named, "2", "100", "x"}).exitStatus, 0);
  EXPECT_EQ(readFile(named).bytes, readFile(legacy).bytes);
  EXPECT_EQ(readFile(named).bytes.find("# tool"), std::string::npos);
  // An explicit legacy layout keeps it too, with options.
  const std::string given = dir.file("given.csv");
  ASSERT_EQ(
      runProgram(taveloBinary(), {bridge(), given, "2", "100", "--format=legacy", "--missing=previous"}).exitStatus, 0);
  EXPECT_EQ(readFile(given).bytes.find("# tool"), std::string::npos);
}

}  // namespace
}  // namespace tavelo
