// The built program on hostile files and arguments: it must finish with the right
// messages and exit status and, where it writes, a complete spectrum file whose header
// describes the data and whose line count follows from N. The loader's exact handling of
// the same files is pinned in tests/input/hostile_input_test.cc.

#include <unistd.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/garbage.h"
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
using namespace std::string_literals;

// Splits at LF alone, so each line of a CR LF file keeps its CR and the tests can check for it. A
// final LF adds no empty last entry, which keeps the line count exact.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The one spectrum line of a single zero sample: six fields of two blanks and 0.00000e+000.
const std::string kZeroLine = "  0.00000e+000  0.00000e+000  0.00000e+000  0.00000e+000  0.00000e+000  0.00000e+000\r";

// Column and frequency are the argument texts as typed, not numbers, so a row can pass 10,000
// digits. The content is a std::string because it may hold NUL bytes.
struct HostileRun {
  const char* name;
  std::string content;
  std::string column;
  std::string frequency;
  int N;                      // of the written spectrum
  std::string frequencyLine;  // the file's second line, without its CR LF
};

// Instantiated below under the prefix Files/, so the plain tests of the same suite name do not
// clash with its rows.
class HostileProgramRun : public testing::TestWithParam<HostileRun> {};

TEST_P(HostileProgramRun, WritesACompleteSpectrum) {
  const HostileRun& c = GetParam();
  TempDir dir;
  const std::string in = dir.write("in.dat", c.content);
  const std::string out = dir.file("out.txt");
  const auto run = runProgram(taveloBinary(), {in, out, c.column, c.frequency, "x"}, [] {
    // The pending alarm survives exec: a run that hangs dies by SIGALRM and fails the exit status
    // check instead of blocking the suite.
    alarm(120);
    return true;
  });
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  const auto file = lines(readFile(out).bytes);
  // Four header lines, then one line per bin from 0 to N/2: N = 1 gives 5 lines, N = 4 gives 7, N
  // = 8192 gives 4101. Fatal, because the checks below index into the file.
  ASSERT_EQ(file.size(), static_cast<std::size_t>(4 + c.N / 2 + 1));
  EXPECT_EQ(file[1], c.frequencyLine + "\r");
  for (const std::string& line : file) EXPECT_EQ(line.back(), '\r');
  // Six fields of 14 characters (two blanks and 12 such as 0.00000e+000) make 84, and the CR makes
  // 85.
  for (std::size_t i = 4; i < file.size(); ++i) EXPECT_EQ(file[i].size(), 85u) << "line " << i;
  // The rows with N = 1 hold no usable sample, yet the run succeeds and writes the spectrum of one
  // zero.
  if (c.N == 1) {
    EXPECT_EQ(file[4], kZeroLine);
  }
}

// The Ctrl-Z literal is split in two because a hex escape takes every hex digit that follows:
// "\x1a1" would be a single character. The row with column INT_MAX succeeds only because its file
// has no data lines; with data lines the same column is an error, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileProgramRun,
    testing::Values(HostileRun{"EmptyFile", "", "1", "10", 1, "S: sampling frequency = 10Hz"},
                    HostileRun{"OnlySeparators", " ,\t\n,,\n", "1", "10", 1, "S: sampling frequency = 10Hz"},
                    HostileRun{"TenMegabyteLineWithoutLineFeed", std::string(10'000'000, '7'), "1", "10", 8192,
                               "S: sampling frequency = 10Hz"},
                    HostileRun{"NulBytes", std::string(100'000, '\0'), "1", "10", 1, "S: sampling frequency = 10Hz"},
                    HostileRun{"CtrlZFirst",
                               "\x1a"
                               "1\n2\n",
                               "1", "10", 1, "S: sampling frequency = 10Hz"},
                    HostileRun{"CarriageReturnLineEnds", "T: t\r1\r2\r3\r", "1", "10", 1,
                               "S: sampling frequency = 10Hz"},
                    HostileRun{"NumbersBeyondSinglePrecision", "1e-50\n1e50\n1e9999999999\n-1e-9999999999\n", "1", "10",
                               4, "S: sampling frequency = 10Hz"},
                    // A frequency of 10,000 digits whose exponent brings it back to 2.
                    HostileRun{"TenThousandDigitFrequency", "1\n2\n", "1", "2" + std::string(9'999, '0') + "e-9999", 2,
                               "S: sampling frequency = 2Hz"},
                    HostileRun{"HugeColumnWithoutDataLines", "C: a b\nU: s V\n", std::to_string(INT_MAX), "10", 1,
                               "S: sampling frequency = 10Hz"}),
    test::RowName());

TEST(HostileProgramRun, AColumnOf2To31Minus1IsAColumnNumberError) {
  TempDir dir;
  const std::string in = dir.write("in.dat", "1 2\n3 4\n");
  // The second column is 10,000 nines, far beyond int; it must give the same two messages as
  // INT_MAX, not wrap round to a column that exists.
  for (const std::string& column : {std::to_string(INT_MAX), "9" + std::string(9'999, '9')}) {
    const auto run = runProgram(taveloBinary(), {in, dir.file("out.txt"), column, "10", "x"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "tavelo: Column number error.\ntavelo: Could not open " + in + ".\n");
    EXPECT_FALSE(readFile(dir.file("out.txt")).exists);
  }
}

TEST(HostileProgramRun, AnInfiniteFrequencyOfTenThousandDigitsIsRefused) {
  TempDir dir;
  const std::string in = dir.write("in.dat", "1\n");
  // 10^9999 exceeds the largest double, about 1.8e308. Length alone is no reason to refuse: the
  // 10,000-digit row above, scaled back to 2 by its exponent, is accepted.
  const auto run = runProgram(taveloBinary(), {in, dir.file("out.txt"), "1", "1" + std::string(9'999, '0'), "x"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Frequency error.\n");
}

TEST(HostileProgramRun, BinaryGarbageEndsWithSuccessOrTheColumnMessages) {
  TempDir dir;
  const std::string in = dir.write("in.dat", test::garbage(1 << 20, 777));
  // Whether the garbage has a given column is left open. Either outcome passes if status, messages
  // and output file agree; a crash does not, as its status is neither 0 nor 1.
  for (const char* column : {"1", "2", "5"}) {
    const std::string out = dir.file("out.txt");
    const auto run = runProgram(taveloBinary(), {in, out, column, "10", "x"});
    if (run.exitStatus == 0) {
      EXPECT_EQ(run.standardError, "");
      EXPECT_TRUE(readFile(out).exists);
    } else {
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.standardError, "tavelo: Column number error.\ntavelo: Could not open " + in + ".\n");
      EXPECT_FALSE(readFile(out).exists);
    }
  }
}

}  // namespace
}  // namespace tavelo
