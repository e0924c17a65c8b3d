// Many files in one run through the built program: every result equals the single run of
// its file, and a broken file is named once, costs the run exit status 1 and no file,
// and does not stop the others. Outputs that would collide or replace an input are
// refused before anything is read; the surroundings (a missing folder, a FIFO no one
// writes, a closed standard error, too little memory for one file) cost no other file.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::ProgramResult;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// A run that waits for something that never comes ends by this alarm (exit status -1).
constexpr unsigned kDeadlineSeconds = 20;

ProgramResult runWithDeadline(const std::vector<std::string>& arguments) {
  return runProgram(taveloBinary(), arguments, [] {
    alarm(kDeadlineSeconds);
    return true;
  });
}

std::vector<std::string> withInputs(std::vector<std::string> arguments, const std::vector<std::string>& inputs) {
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  return arguments;
}

std::size_t entriesIn(const std::string& folder) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// A small file of its own per index: the lengths and values differ from file to file.
std::string smallFile(int index) {
  std::string text = "T: run " + std::to_string(index) + "\nC: time value\n";
  const int lines = 16 + index % 37;
  for (int n = 0; n < lines; ++n) {
    text += std::to_string(n) + " " + std::to_string((n * 31 + index * 17) % 101 - 50) + "." +
            std::to_string(index % 10) + "\n";
  }
  return text;
}

struct ManyFiles {
  std::vector<std::string> inputs;
  std::string broken;
};

ManyFiles writeFiles(const TempDir& dir, int count, int brokenIndex) {
  std::filesystem::create_directory(dir.path() / "in");
  ManyFiles files;
  for (int i = 0; i < count; ++i) {
    std::string text = smallFile(i);
    if (i == brokenIndex) text += "99 NA\n";
    files.inputs.push_back(dir.write("in/run" + std::to_string(i) + ".dat", text));
  }
  if (brokenIndex >= 0) files.broken = files.inputs[static_cast<std::size_t>(brokenIndex)];
  return files;
}

TEST(ManyFiles, HundredsOfFilesOneBroken) {
  constexpr int kCount = 200;
  constexpr int kBroken = 117;
  TempDir dir;
  const ManyFiles files = writeFiles(dir, kCount, kBroken);
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);

  std::vector<std::string> arguments = {"--window=hann", "--output-dir=" + out, "-c", "2", "-f", "100"};
  arguments.insert(arguments.end(), files.inputs.begin(), files.inputs.end());
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput, "");
  const int brokenLine = 2 + 16 + kBroken % 37 + 1;
  EXPECT_EQ(run.standardError, "tavelo: " + files.broken + ": line " + std::to_string(brokenLine) +
                                   ": column 2 is \"NA\", not a number\n");
  EXPECT_FALSE(readFile(out + "/run" + std::to_string(kBroken) + ".csv").exists);

  for (int i = 0; i < kCount; ++i) {
    if (i == kBroken) continue;
    const std::string single = dir.file("single.csv");
    const auto one = runProgram(
        taveloBinary(), {"--window=hann", files.inputs[static_cast<std::size_t>(i)], single, "-c", "2", "-f", "100"});
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;
    const auto many = readFile(out + "/run" + std::to_string(i) + ".csv");
    ASSERT_TRUE(many.exists) << i;
    ASSERT_TRUE(many.bytes == readFile(single).bytes) << i;
  }
  // Nothing but the other files' results.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), kCount - 1);
}

// The legacy layout and --accurate into a folder: the five-field run's and the accurate
// run's files, byte for byte.
TEST(ManyFiles, LegacyAndAccurateLayouts) {
  constexpr int kCount = 24;
  TempDir dir;
  const ManyFiles files = writeFiles(dir, kCount, -1);
  for (const bool accurate : {false, true}) {
    const std::string out = dir.file(accurate ? "accurate" : "legacy");
    std::filesystem::create_directory(out);
    std::vector<std::string> arguments = {"--output-dir=" + out, "-c", "2", "-f", "100"};
    if (accurate) arguments.push_back("--accurate");
    arguments.insert(arguments.end(), files.inputs.begin(), files.inputs.end());
    const auto run = runProgram(taveloBinary(), arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    for (int i = 0; i < kCount; ++i) {
      const std::string single = dir.file("single.txt");
      const std::string& input = files.inputs[static_cast<std::size_t>(i)];
      const auto one = accurate ? runProgram(taveloBinary(), {"--accurate", input, single, "2", "100"})
                                : runProgram(taveloBinary(), {input, single, "2", "100", "x"});
      ASSERT_EQ(one.exitStatus, 0) << one.standardError;
      const auto many = readFile(out + "/run" + std::to_string(i) + ".txt");
      ASSERT_TRUE(many.exists) << i;
      EXPECT_TRUE(many.bytes == readFile(single).bytes) << (accurate ? "accurate " : "legacy ") << i;
    }
  }
}

// Command lines whose outputs would lose a result or an input: refused with one message
// naming the pair, exit status 2, before any input is read (a FIFO that no one writes
// among the inputs would hold up a run that opened it) and with no folder made.
struct CollisionCase {
  const char* name;
  std::vector<std::string> files;    // written into the temporary folder, then inputs
  std::vector<std::string> options;  // DIR stands for the temporary folder
  const char* outputDir;             // relative to it
  const char* message;               // after "tavelo: --output-dir: ", DIR as above
};

class CollidingOutputs : public testing::TestWithParam<CollisionCase> {};

std::string expand(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size())) {
    text.replace(at, 3, dir);
  }
  return text;
}

TEST_P(CollidingOutputs, AreRefusedBeforeAnythingIsRead) {
  const CollisionCase& c = GetParam();
  TempDir dir;
  const std::string root = dir.path().string();
  std::filesystem::create_directories(dir.path() / "a");
  std::filesystem::create_directories(dir.path() / "b");
  std::vector<std::string> inputs;
  for (const std::string& name : c.files) inputs.push_back(dir.write(name, "t,x\n0,1\n1,2\n2,0\n3,5\n"));
  const std::string fifo = dir.file("waiting.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  inputs.push_back(fifo);
  std::vector<std::string> arguments;
  for (const std::string& option : c.options) arguments.push_back(expand(option, root));
  arguments.push_back("--output-dir=" + root + "/" + c.outputDir);

  const auto run = runWithDeadline(withInputs(arguments, inputs));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError, "tavelo: --output-dir: " + expand(c.message, root) + "\n");
  EXPECT_EQ(run.standardOutput, "");
  for (const std::string& name : c.files) {
    EXPECT_EQ(readFile(dir.file(name)).bytes, "t,x\n0,1\n1,2\n2,0\n3,5\n") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CollidingOutputs,
    testing::Values(
        CollisionCase{"OneNameInTwoFolders",
                      {"a/run.dat", "b/run.dat"},
                      {"-c", "2", "-f", "100"},
                      "out",
                      "DIR/a/run.dat and DIR/b/run.dat would both be written to DIR/out/run.txt; rename one, or run "
                      "them into separate folders"},
        CollisionCase{"OneNameTwoExtensions",
                      {"a/run.dat", "a/run.txt"},
                      {"--format=csv", "-c", "x", "-f", "100"},
                      "out",
                      "DIR/a/run.dat and DIR/a/run.txt would both be written to DIR/out/run.csv; rename one, or run "
                      "them into separate folders"},
        CollisionCase{"AnalysisFilesOverTheirInputs",
                      {"day1.csv", "day2.csv"},
                      {"--format=csv", "-c", "x", "-f", "100"},
                      ".",
                      "DIR/./day1.csv, written for DIR/day1.csv, would replace the input DIR/day1.csv; choose another "
                      "folder"},
        CollisionCase{"LegacyFilesOverTheirInputs",
                      {"a/day1.txt", "a/day2.txt"},
                      {"-c", "2", "-f", "100"},
                      "a",
                      "DIR/a/day1.txt, written for DIR/a/day1.txt, would replace the input DIR/a/day1.txt; choose "
                      "another folder"},
        CollisionCase{"APictureOverAnInput",
                      {"a/run.svg"},
                      {"--format=csv", "-c", "x", "-f", "100", "--plot=p.svg"},
                      "a",
                      "DIR/a/run.svg, written for DIR/a/run.svg, would replace the input DIR/a/run.svg; choose another "
                      "folder"}),
    test::RowName());

// The folder's files are named after the inputs without their last extension, and each
// equals the single run of its input.
TEST(ManyFiles, NamesKeepAllButTheLastExtension) {
  TempDir dir;
  const std::vector<std::string> inputs = {dir.write("run.1.dat", smallFile(1)), dir.write("run.2.dat", smallFile(2)),
                                           dir.write(".dat", smallFile(3))};
  const std::string out = dir.file("out");
  const auto run = runProgram(taveloBinary(), withInputs({"--output-dir=" + out, "-c", "2", "-f", "100"}, inputs));
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  const std::vector<std::string> names = {"run.1.txt", "run.2.txt", ".dat.txt"};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string single = dir.file("single.txt");
    ASSERT_EQ(runProgram(taveloBinary(), {inputs[i], single, "2", "100", "x"}).exitStatus, 0);
    const auto many = readFile(out + "/" + names[i]);
    ASSERT_TRUE(many.exists) << names[i];
    EXPECT_TRUE(many.bytes == readFile(single).bytes) << names[i];
  }
  EXPECT_EQ(entriesIn(out), names.size());
}

// A missing folder is made, one level deep, as mkdir makes it; one whose parent is
// missing too is one message before any input is read.
TEST(ManyFiles, AMissingFolderIsMadeOrRefusedOnce) {
  TempDir dir;
  const ManyFiles files = writeFiles(dir, 3, -1);
  const std::string made = dir.file("spectra");
  const auto run =
      runProgram(taveloBinary(), withInputs({"--output-dir=" + made, "-c", "2", "-f", "100"}, files.inputs));
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(entriesIn(made), 3u);

  std::vector<std::string> inputs = files.inputs;
  const std::string fifo = dir.file("waiting.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  inputs.push_back(fifo);
  const std::string deep = dir.file("missing/spectra");
  const auto refused = runWithDeadline(withInputs({"--output-dir=" + deep, "-c", "2", "-f", "100"}, inputs));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.standardError, "tavelo: Could not create the folder " + deep + ".\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// A FIFO that no one writes is no regular file: it is named and skipped, and the others
// are written, instead of the whole run waiting for a writer.
TEST(ManyFiles, AFifoNoOneWritesIsSkipped) {
  TempDir dir;
  const ManyFiles files = writeFiles(dir, 4, -1);
  const std::string fifo = dir.file("in/waiting.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> inputs = files.inputs;
  inputs.insert(inputs.begin() + 2, fifo);
  const std::string out = dir.file("out");
  const auto run = runWithDeadline(withInputs({"--output-dir=" + out, "--format=csv", "-c", "2", "-f", "100"}, inputs));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: " + fifo + ": not a regular file; --output-dir reads regular files only\n");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(readFile(out + "/run" + std::to_string(i) + ".csv").exists) << i;
  EXPECT_EQ(entriesIn(out), 4u);
}

// Each input's picture is DIR/NAME.svg (the --plot value gives the format alone) and its
// peaks table, headed by its path, reaches standard output in the order of the inputs,
// each as the single run of that input writes them.
TEST(ManyFiles, EachInputHasItsOwnPictureAndTable) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "in");
  std::vector<std::string> inputs;
  // The first input is the longest, so that it is not the first to be done.
  for (const int lines : {20000, 40, 300}) {
    std::string text = "T: run\nC: time value\n";
    for (int n = 0; n < lines; ++n) text += std::to_string(n) + " " + std::to_string((n * 37 + lines) % 23) + "\n";
    inputs.push_back(dir.write("in/r" + std::to_string(lines) + ".dat", text));
  }
  const std::string out = dir.file("out");
  const std::vector<std::string> options = {"--window=hann", "-c", "2", "-f", "100", "--peaks=3"};
  std::vector<std::string> arguments = options;
  arguments.push_back("--plot=" + dir.file("ignored.svg"));
  arguments.push_back("--output-dir=" + out);
  const auto run = runProgram(taveloBinary(), withInputs(arguments, inputs));
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");

  std::string tables;
  for (const std::string& input : inputs) {
    const std::string name = std::filesystem::path(input).stem().string();
    std::vector<std::string> single = options;
    single.insert(single.end(), {input, "-o", dir.file("single.csv"), "--plot=" + dir.file("single.svg")});
    const auto one = runProgram(taveloBinary(), single);
    ASSERT_EQ(one.exitStatus, 0) << one.standardError;
    tables += "# input: " + input + "\n" + one.standardOutput;
    const auto picture = readFile(out + "/" + name + ".svg");
    ASSERT_TRUE(picture.exists) << name;
    EXPECT_TRUE(picture.bytes == readFile(dir.file("single.svg")).bytes) << name;
    EXPECT_TRUE(readFile(out + "/" + name + ".csv").bytes == readFile(dir.file("single.csv")).bytes) << name;
  }
  EXPECT_EQ(run.standardOutput, tables);
  EXPECT_FALSE(std::filesystem::exists(dir.file("ignored.svg")));

  // The legacy layout's pictures likewise, the format given alone.
  const std::string legacy = dir.file("legacy");
  const auto pictures =
      runProgram(taveloBinary(), withInputs({"-c", "2", "-f", "100", "--plot=svg", "--output-dir=" + legacy}, inputs));
  ASSERT_EQ(pictures.exitStatus, 0) << pictures.standardError;
  EXPECT_EQ(entriesIn(legacy), 6u);
  EXPECT_TRUE(readFile(legacy + "/r40.svg").exists);
}

// PNG pictures painted by the tasks of a run: the toolkit is made ready before any of
// them starts, so no run ends by a signal, whatever the timing; with one worker too.
TEST(ManyFiles, PngPicturesOfSeveralFiles) {
  TempDir dir;
  const ManyFiles files = writeFiles(dir, 2, -1);
  for (int round = 0; round < 10; ++round) {
    const std::string out = dir.file("out" + std::to_string(round));
    const auto run = runProgram(
        taveloBinary(), withInputs({"--output-dir=" + out, "--plot=x.png", "-c", "2", "-f", "100"}, files.inputs), [&] {
          alarm(kDeadlineSeconds);
          if (round % 3 == 0 && setenv("TAVELO_THREADS", "1", 1) != 0) return false;
          return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
        });
    if (run.exitStatus == 2 &&
        run.standardError.find("PNG pictures need the build with the window") != std::string::npos) {
      GTEST_SKIP() << "this build paints no PNG pictures";
    }
    ASSERT_EQ(run.exitStatus, 0) << "round " << round << ": " << run.standardError;
    for (const char* name : {"/run0.png", "/run1.png"}) {
      const auto picture = readFile(out + name);
      ASSERT_TRUE(picture.exists) << "round " << round << name;
      EXPECT_EQ(picture.bytes.substr(0, 4), "\x89PNG") << "round " << round << name;
    }
  }
}

// Too little memory for one input's estimate is that input's message: the run goes on
// and ends with status 1, never by an abort.
TEST(ManyFiles, AnAllocationFailureIsThatInputsMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not under AddressSanitizer, which needs more address space than the limit";
#endif
  TempDir dir;
  const ManyFiles files = writeFiles(dir, 3, -1);
  const auto run = runProgram(
      taveloBinary(),
      withInputs({"--output-dir=" + dir.file("out"), "--nfft=1000000000", "-c", "2", "-f", "100"}, files.inputs), [] {
        alarm(kDeadlineSeconds);
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        return setenv("TAVELO_THREADS", "2", 1) == 0 && setrlimit(RLIMIT_AS, &limit) == 0;
      });
  if (run.exitStatus == 126) GTEST_SKIP() << "cannot set the limit here";
  ASSERT_NE(run.exitStatus, -1) << "ended by a signal: " << run.standardError;
  EXPECT_EQ(run.exitStatus, 1);
  std::string expected;
  for (const std::string& input : files.inputs) expected += "tavelo: " + input + ": Could not allocate memory.\n";
  EXPECT_EQ(run.standardError, expected);
}

// Standard error a pipe whose reader has gone before the run: the messages are lost,
// the work is not.
TEST(ManyFiles, AClosedStandardErrorLosesNoFile) {
  constexpr int kCount = 30;
  constexpr int kBroken = 7;
  TempDir dir;
  const ManyFiles files = writeFiles(dir, kCount, kBroken);
  const std::string out = dir.file("out");
  const auto run = runProgram(
      taveloBinary(), withInputs({"--output-dir=" + out, "--format=csv", "-c", "2", "-f", "100"}, files.inputs), [] {
        alarm(kDeadlineSeconds);
        signal(SIGPIPE, SIG_DFL);
        int ends[2];
        if (pipe(ends) != 0) return false;
        close(ends[0]);
        return dup2(ends[1], STDERR_FILENO) == STDERR_FILENO;
      });
  ASSERT_NE(run.exitStatus, -1) << "ended by a signal";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(entriesIn(out), static_cast<std::size_t>(kCount - 1));
  EXPECT_FALSE(readFile(out + "/run" + std::to_string(kBroken) + ".csv").exists);
}

}  // namespace
}  // namespace tavelo
