// runPython: what a script prints and its exit status reach the test as from the
// interpreter run directly, through the warm interpreter or without it.

#include "tests/support/python_run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::runPython;

// One script for every case; its first argument says what to do.
const char* const kScript = R"(import os
import sys

what = sys.argv[1]
if what == "streams":
    print("to standard output")
    sys.stdout.flush()
    os.write(2, b"to standard error, below Python\n")
    sys.exit(3)
elif what == "arguments":
    print(repr(sys.argv[2:]))
elif what == "directory":
    with open("made.txt", "w") as f:
        f.write(os.path.basename(os.getcwd()))
elif what == "failure":
    raise ValueError("boom")
elif what == "message":
    sys.exit("a message of its own")
elif what == "main":
    print(__name__, os.path.basename(__file__), os.path.basename(sys.path[0]))
elif what == "large":
    sys.stdout.write("0123456789abcdef" * 65536)
)";

class PythonRun : public testing::Test {
 protected:
  test::TempDir dir_;
  // Must stay declared after dir_: members are initialised in order, and this one writes into that
  // folder.
  const std::string script_ = dir_.write("script.py", kScript);
};

// The script writes its error text straight to descriptor 2, so the test passes only if the
// descriptor itself is captured, not just Python's sys.stderr object.
TEST_F(PythonRun, BothStreamsAndTheExitStatus) {
  const test::ProgramResult run = runPython(script_, {"streams"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.standardOutput, "to standard output\n");
  EXPECT_EQ(run.standardError, "to standard error, below Python\n");
}

// An empty argument, a space, a line feed and a two-byte UTF-8 character would each be lost or
// split by a framing that relied on separators. The script prints the list with repr, so the line
// feed comes back as a backslash and an n.
TEST_F(PythonRun, ArgumentsArriveUnchanged) {
  const test::ProgramResult run = runPython(script_, {"arguments", "", "two words", "line\nfeed", "\xc3\xa9", "12"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "['', 'two words', 'line\\nfeed', '\xc3\xa9', '12']\n");
}

TEST_F(PythonRun, RunsInTheWorkingDirectory) {
  char earlier[4096];
  ASSERT_NE(getcwd(earlier, sizeof earlier), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  const test::ProgramResult run = runPython(script_, {"directory"});
  // Changed back before the result is checked, so a failed expectation does not leave later tests
  // in a folder that is about to be removed.
  ASSERT_EQ(chdir(earlier), 0);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(test::readFile(dir_.file("made.txt")).bytes, dir_.path().filename().string());
}

TEST_F(PythonRun, AnExceptionIsStatusOneWithItsTraceback) {
  const test::ProgramResult run = runPython(script_, {"failure"});
  EXPECT_EQ(run.exitStatus, 1);
  // Only fixed parts of the text are looked for, since a traceback also holds the script's path,
  // which differs from run to run.
  EXPECT_NE(run.standardError.find("Traceback"), std::string::npos) << run.standardError;
  EXPECT_NE(run.standardError.find("ValueError: boom\n"), std::string::npos) << run.standardError;
}

// Python's sys.exit with a string prints it to standard error and exits with status 1.
TEST_F(PythonRun, AnExitWithAMessageIsStatusOne) {
  const test::ProgramResult run = runPython(script_, {"message"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "a message of its own\n");
}

// Python puts the script's folder first in sys.path, which is how a script imports modules beside
// it; the last word printed checks that.
TEST_F(PythonRun, TheScriptIsTheMainModuleAndFindsItsNeighbours) {
  const test::ProgramResult run = runPython(script_, {"main"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "__main__ script.py " + dir_.path().filename().string() + "\n");
}

// The output is 16 * 65536 bytes, 1 MiB, which is more than one 65536-byte read can take, so it
// must be put together from several. The last sixteen characters show that the end is in place.
TEST_F(PythonRun, ALargeOutputArrivesWhole) {
  const test::ProgramResult run = runPython(script_, {"large"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  ASSERT_EQ(run.standardOutput.size(), 16u * 65536u);
  EXPECT_EQ(run.standardOutput.substr(run.standardOutput.size() - 16), "0123456789abcdef");
}

}  // namespace
}  // namespace tavelo
