// What the built program writes to, for targets that are not a plain new file: standard
// output through /dev/stdout, a FIFO whose reader goes away, symbolic links that must not
// be followed; and spectrum files beyond the small fixtures (several output blocks, a
// column past the hundredth).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

constexpr uid_t kNobody = 65534;
constexpr unsigned kDeadlineSeconds = 60;

using test::sourceFile;
const std::string kThreeValues = "tests/e2e/data/three-values.dat";
const std::string kThreeValuesExpected = "tests/e2e/data/three-values.expected";

bool withDeadline() {
  alarm(kDeadlineSeconds);
  return true;
}

TEST(StandardOutputTarget, DevStdoutIntoAPipe) {
  // runProgram reads standard output through a pipe.
  const auto run = runProgram(taveloBinary(), {sourceFile(kThreeValues), "/dev/stdout", "1", "4", "x"}, withDeadline);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, readFile(sourceFile(kThreeValuesExpected)).bytes);
}

TEST(StandardOutputTarget, DevStdoutIntoAFileTheShellOpened) {
  TempDir dir;
  const std::string file = dir.write("shell.txt", std::string(5000, 'z'));
  // As `tavelo ... /dev/stdout ... >shell.txt` would, but with the earlier bytes kept by
  // the shell (as `>>` or `1<>` leave them): the whole file is the spectrum afterwards.
  const auto run = runProgram(taveloBinary(), {sourceFile(kThreeValues), "/dev/stdout", "1", "4", "x"}, [&] {
    alarm(kDeadlineSeconds);
    const int fd = ::open(file.c_str(), O_RDWR);
    return fd >= 0 && ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
  });
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(readFile(file).bytes, readFile(sourceFile(kThreeValuesExpected)).bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A data file whose spectrum is several megabytes, more than a pipe holds.
std::string largeInput(int lines) {
  std::string text = "C: t v\n";
  for (int i = 0; i < lines; ++i) text += std::to_string(i) + " " + std::to_string(i % 11) + "\n";
  return text;
}

TEST(FifoTarget, AReaderThatQuitsIsAWriteError) {
  TempDir dir;
  const std::string in = dir.write("in.dat", largeInput(1 << 16));
  const std::string fifo = dir.file("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader takes the first bytes and goes away.
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    alarm(kDeadlineSeconds);
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[4096];
    ::_exit(fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0 ? 0 : 1);
  }
  const auto run = runProgram(taveloBinary(), {in, fifo, "2", "100", "x"}, [] {
    alarm(kDeadlineSeconds);
    signal(SIGPIPE, SIG_DFL);
    return true;
  });
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_EQ(run.exitStatus, 1) << "a closed pipe must not end the run silently";
  EXPECT_EQ(run.standardError, "tavelo: Could not write " + fifo + ".\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(LinkTarget, ALoopCannotBeOpenedAndStaysALoop) {
  TempDir dir;
  const std::string a = dir.file("a.txt");
  const std::string b = dir.file("b.txt");
  ASSERT_EQ(::symlink("b.txt", a.c_str()), 0);
  ASSERT_EQ(::symlink("a.txt", b.c_str()), 0);
  const auto run = runProgram(taveloBinary(), {sourceFile(kThreeValues), a, "1", "4", "x"}, withDeadline);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not open " + a + ".\n");
  EXPECT_TRUE(fs::is_symlink(a));
  EXPECT_TRUE(fs::is_symlink(b));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(LinkTarget, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
  TempDir dir;
  const std::string secret = dir.write("secret.txt", "root only\n");
  ::chmod(secret.c_str(), 0600);
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  // Planted by nobody, for a run as root to follow whatever the system's own setting.
  const std::string link = (shared / "out.txt").string();
  ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  const auto run = runProgram(taveloBinary(), {sourceFile(kThreeValues), link, "1", "4", "x"}, withDeadline);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: Could not open " + link + ".\n");
  EXPECT_EQ(readFile(secret).bytes, "root only\n");
  EXPECT_TRUE(fs::is_symlink(link));
}

// Three output blocks of 16384 lines (N = 65536): each block in its place, compared with
// the independent computation of tests/e2e/reference_spectrum.py.
TEST(SpectrumFile, OfSeveralBlocksMatchesTheIndependentComputation) {
  TempDir dir;
  std::string text = "T: blocks\nC: t v\n";
  unsigned seed = 12345;
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += std::to_string(i) + " " + std::to_string(static_cast<int>(seed >> 16) % 20001 - 10000) + "e-3\n";
  }
  const std::string in = dir.write("in.dat", text);
  const std::string out = dir.file("out.txt");
  const std::string expected = dir.file("expected.txt");
  const auto reference = test::runPython(sourceFile("tests/e2e/reference_spectrum.py"), {in, expected, "2", "1000"});
  ASSERT_EQ(reference.exitStatus, 0) << reference.standardError;
  const auto run = runProgram(taveloBinary(), {in, out, "2", "1000", "x"}, withDeadline);
  EXPECT_EQ(run.exitStatus, 0);
  const auto written = readFile(out);
  const auto wanted = readFile(expected);
  ASSERT_EQ(written.bytes.size(), wanted.bytes.size());
  // The first differing line says which block went wrong.
  std::size_t line = 0;
  for (std::size_t at = 0; at < wanted.bytes.size(); ++at) {
    if (written.bytes[at] != wanted.bytes[at]) {
      ADD_FAILURE() << "first difference in line " << line + 1;
      break;
    }
    if (wanted.bytes[at] == '\n') ++line;
  }
  EXPECT_EQ(line, 4u + 32769u);
}

// Column names and units of 102 columns: the label comes from the first hundred names
// only, the unit from the unit line's field whatever the column.
TEST(SpectrumFile, LabelOfAColumnBeyondTheHundredthIsEmpty) {
  TempDir dir;
  std::string names = "C:";
  std::string units = "U:";
  std::string data;
  for (int i = 1; i <= 102; ++i) {
    names += " n" + std::to_string(i);
    units += " u" + std::to_string(i);
    data += std::to_string(i) + " ";
  }
  const std::string in = dir.write("in.dat", names + "\n" + units + "\n" + data + "\n");
  struct Row {
    const char* column;
    std::string columnsLine;
    std::string unitLine;
  };
  for (const Row& row : {Row{"100", "C: frequency n100Mag n100Power n100Area n100Real n100Imag\r\n",
                             "U: *hertz* *u100* *u100_u100* *u100_sec* *u100* *j_u100* \r\n"},
                         Row{"101", "C: frequency Mag Power Area Real Imag\r\n",
                             "U: *hertz* *u101* *u101_u101* *u101_sec* *u101* *j_u101* \r\n"},
                         Row{"102", "C: frequency Mag Power Area Real Imag\r\n",
                             "U: *hertz* *u102* *u102_u102* *u102_sec* *u102* *j_u102* \r\n"}}) {
    const std::string out = dir.file(std::string("out") + row.column + ".txt");
    const auto run = runProgram(taveloBinary(), {in, out, row.column, "10", "x"}, withDeadline);
    EXPECT_EQ(run.exitStatus, 0) << row.column;
    const std::string bytes = readFile(out).bytes;
    const std::size_t columns = bytes.find("C: ");
    ASSERT_NE(columns, std::string::npos) << row.column;
    EXPECT_EQ(bytes.substr(columns, row.columnsLine.size()), row.columnsLine) << row.column;
    EXPECT_EQ(bytes.substr(columns + row.columnsLine.size(), row.unitLine.size()), row.unitLine) << row.column;
  }
}

}  // namespace
}  // namespace tavelo
