// Tavelo in a shell pipeline, through the built program, with an input of 2^20 lines:
// standard input and output named "-" in the analysis mode and in the five-field run,
// process substitution (/dev/fd/N) and a FIFO, each giving the bytes the file run gives.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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

constexpr unsigned kDeadlineSeconds = 60;
constexpr int kLines = 1 << 20;

// The program's descriptor `target` reads `content` from a pipe, and the run has a deadline.
bool pipeIntoWithDeadline(int target, const std::string& content) {
  if (!test::pipeInto(target, content)) return false;
  alarm(kDeadlineSeconds);
  return true;
}

const std::string& bigInput() {
  static const std::string text = [] {
    std::string t = "T: streamed\nC: time value\nU: s V\n";
    t.reserve(static_cast<std::size_t>(kLines) * 16);
    for (int i = 0; i < kLines; ++i) {
      t += std::to_string(i);
      t += ' ';
      t += std::to_string((i % 1000) * 7919 % 1000 - 500);
      t += ".25\n";
    }
    return t;
  }();
  return text;
}

// The analysis file without its '# input:' line, which names the input as it was given.
std::string withoutInputLine(const std::string& text) {
  const std::size_t at = text.find("\n# input: ");
  if (at == std::string::npos) return text;
  return text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
}

std::string inputLine(const std::string& text) {
  const std::size_t at = text.find("# input: ");
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

class Pipeline : public testing::Test {
 protected:
  void SetUp() override { file_ = dir_.write("in.dat", bigInput()); }
  TempDir dir_;
  std::string file_;
};

TEST_F(Pipeline, AnalysisFromStandardInputToStandardOutput) {
  const std::string out = dir_.file("file.csv");
  const auto fromFile = runProgram(taveloBinary(), {"--format=csv", file_, out, "-c", "2", "-f", "100"});
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
  const std::string expected = readFile(out).bytes;
  ASSERT_NE(expected.find("# samples used: 1048576\n"), std::string::npos);

  // `cat FILE | tavelo --format=csv - -c 2 -f 100`: no OUTPUT is standard output.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--format=csv", "-", "-c", "2", "-f", "100"},
        std::vector<std::string>{"--format=csv", "-", "-", "-c", "2", "-f", "100"}}) {
    const auto run = runProgram(taveloBinary(), arguments, [] { return pipeIntoWithDeadline(0, bigInput()); });
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(inputLine(run.standardOutput), "# input: -");
    EXPECT_TRUE(withoutInputLine(run.standardOutput) == withoutInputLine(expected));
  }
}

TEST_F(Pipeline, LegacyRunFromStandardInputToStandardOutput) {
  const std::string out = dir_.file("file.txt");
  const auto fromFile = runProgram(taveloBinary(), {file_, out, "2", "100", "x"});
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
  const std::string expected = readFile(out).bytes;
  ASSERT_GT(expected.size(), 1000000u);

  const auto run =
      runProgram(taveloBinary(), {"-", "-", "2", "100", "x"}, [] { return pipeIntoWithDeadline(0, bigInput()); });
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(run.standardOutput == expected);
}

TEST_F(Pipeline, AnalysisFromProcessSubstitutionAndAFifo) {
  const std::string out = dir_.file("file.csv");
  ASSERT_EQ(runProgram(taveloBinary(), {"--window=hann", file_, out, "-c", "value", "-f", "100"}).exitStatus, 0);
  const std::string expected = readFile(out).bytes;

  // `tavelo --window=hann <(cat FILE) ...`: the shell hands the pipe over as /dev/fd/N.
  constexpr int kDescriptor = 7;
  const std::string substituted = "/dev/fd/" + std::to_string(kDescriptor);
  const auto run = runProgram(taveloBinary(), {"--window=hann", substituted, "-c", "value", "-f", "100"},
                              [] { return pipeIntoWithDeadline(kDescriptor, bigInput()); });
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(inputLine(run.standardOutput), "# input: " + substituted);
  EXPECT_TRUE(withoutInputLine(run.standardOutput) == withoutInputLine(expected));

  // A FIFO whose writer comes after the program has started.
  const std::string fifo = dir_.file("fifo.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoOut = dir_.file("fifo.csv");
  const auto fromFifo = runProgram(taveloBinary(), {"--window=hann", fifo, fifoOut, "-c", "value", "-f", "100"}, [&] {
    alarm(kDeadlineSeconds);
    return test::startWriter(bigInput(), [&] {
      usleep(100'000);
      return ::open(fifo.c_str(), O_WRONLY);
    });
  });
  ASSERT_EQ(fromFifo.exitStatus, 0) << fromFifo.standardError;
  EXPECT_TRUE(withoutInputLine(readFile(fifoOut).bytes) == withoutInputLine(expected));
}

}  // namespace
}  // namespace tavelo
