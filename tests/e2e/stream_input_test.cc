// Inputs that can be read only once, through the built program: standard input named
// "-", a pipe behind /dev/stdin, a FIFO whose writer comes later, the null device. Each
// gives the bytes that the same text gives as a file, header included.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

constexpr unsigned kDeadlineSeconds = 20;

// Standard input of the program becomes the read end of a pipe that a writer fills.
bool pipeIntoStandardInput(const std::string& content) {
  if (!test::pipeInto(0, content)) return false;
  alarm(kDeadlineSeconds);
  return true;
}

std::string lines(int count) {
  std::string text = "T: streamed\nC: time value\nU: s V\n";
  for (int i = 0; i < count; ++i) text += std::to_string(i) + " " + std::to_string((i * 7919) % 1000 - 500) + ".25\n";
  return text;
}

struct StreamCase {
  const char* name;
  int lines;
};

class StreamInput : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamInput, GivesWhatTheFileGives) {
  const std::string content = lines(GetParam().lines);
  TempDir dir;
  const std::string file = dir.write("in.dat", content);
  const auto fromFile = runProgram(taveloBinary(), {file, dir.file("file.txt"), "2", "100", "x"});
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
  const std::string expected = readFile(dir.file("file.txt")).bytes;

  for (const std::string input : {"-", "/dev/stdin"}) {
    const std::string out = dir.file("stream.txt");
    const auto run =
        runProgram(taveloBinary(), {input, out, "2", "100", "x"}, [&] { return pipeIntoStandardInput(content); });
    EXPECT_EQ(run.exitStatus, 0) << input << ": " << run.standardError;
    EXPECT_EQ(run.standardError, "") << input;
    EXPECT_TRUE(readFile(out).bytes == expected) << input;
  }

  // A FIFO: the program waits for its writer, which comes after it has started.
  const std::string fifo = dir.file("fifo.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = dir.file("fifo.txt");
  const auto run = runProgram(taveloBinary(), {fifo, out, "2", "100", "x"}, [&] {
    alarm(kDeadlineSeconds);
    return test::startWriter(content, [&] {
      usleep(100'000);
      return ::open(fifo.c_str(), O_WRONLY);
    });
  });
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(readFile(out).bytes == expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamInput,
                         testing::Values(StreamCase{"Small", 10}, StreamCase{"LargerThanWhatIsKept", 100'000}),
                         test::RowName());

TEST(StreamInput, TheNullDeviceIsAnEmptyFile) {
  TempDir dir;
  const std::string empty = dir.write("empty.dat", "");
  ASSERT_EQ(runProgram(taveloBinary(), {empty, dir.file("a.txt"), "1", "10", "x"}).exitStatus, 0);
  const auto run = runProgram(taveloBinary(), {"/dev/null", dir.file("b.txt"), "1", "10", "x"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(readFile(dir.file("b.txt")).bytes, readFile(dir.file("a.txt")).bytes);
}

TEST(StreamInput, AFileNamedDashIsReadThroughAPathThatNamesIt) {
  // "-" names standard input on the command line; a file of that name is still a file
  // through a path that does not spell it alone.
  TempDir dir;
  dir.write("-", "5\n");
  const auto run = runProgram(taveloBinary(), {dir.file("-"), dir.file("out.txt"), "1", "10", "x"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(readFile(dir.file("out.txt")).bytes.find("5.00000e+000"), std::string::npos);
}

}  // namespace
}  // namespace tavelo
