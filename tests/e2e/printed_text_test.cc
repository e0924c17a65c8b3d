// The texts the program prints itself (--help, -h, --version) when standard output cannot
// take them: a full device, a closed descriptor, a read-only one. Each is exit status 1
// with one message, as for every other output; a good stream still gets the whole text.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::runProgram;
using test::taveloBinary;

// What standard output is in the child before tavelo starts.
enum class Target { fullDevice, closed, readOnly };

bool prepare(Target target) {
  if (target == Target::closed) return ::close(STDOUT_FILENO) == 0;
  const int fd = ::open(target == Target::fullDevice ? "/dev/full" : "/dev/null",
                        target == Target::fullDevice ? O_WRONLY : O_RDONLY);
  return fd >= 0 && ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
}

struct UnwritableCase {
  const char* name;
  const char* argument;
  Target target;
};

class UnwritableStandardOutput : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableStandardOutput, IsAWriteError) {
  const UnwritableCase& c = GetParam();
  if (c.target == Target::fullDevice && ::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const auto run = runProgram(taveloBinary(), {c.argument}, [&] { return prepare(c.target); });
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not write standard output.\n");
}

INSTANTIATE_TEST_SUITE_P(Streams, UnwritableStandardOutput,
                         testing::Values(UnwritableCase{"HelpIntoAFullDevice", "--help", Target::fullDevice},
                                         UnwritableCase{"ShortHelpIntoAFullDevice", "-h", Target::fullDevice},
                                         UnwritableCase{"VersionIntoAFullDevice", "--version", Target::fullDevice},
                                         UnwritableCase{"HelpIntoAClosedStream", "--help", Target::closed},
                                         UnwritableCase{"VersionIntoAClosedStream", "--version", Target::closed},
                                         UnwritableCase{"VersionIntoAReadOnlyStream", "--version", Target::readOnly}),
                         test::RowName{});

TEST(PrintedText, AWritableStreamGetsAllOfIt) {
  const auto help = runProgram(taveloBinary(), {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: tavelo ", 0), 0u) << help.standardOutput;
  EXPECT_GT(help.standardOutput.size(), 1000u);
  EXPECT_TRUE(help.standardOutput.ends_with("\n"));
  EXPECT_EQ(help.standardError, "");
  const auto version = runProgram(taveloBinary(), {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "Tavelo 1.01\n");
  EXPECT_EQ(version.standardError, "");
}

}  // namespace
}  // namespace tavelo
