/*
 * Checks how a run over several inputs settles its output files before anything is read: the name
 * made for each input, the sets of names that are refused, the making of the folder and the kinds
 * of input accepted. The refusal functions return a text, and an empty one means that the run may
 * go on, so the tests compare texts and not flags. They work on real files and links in a
 * temporary folder, because whether an output would replace an input depends on the file a path
 * reaches, not on its spelling alone.
 */
#include "run/output_names.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::TempDir;
namespace fs = std::filesystem;

struct NameCase {
  const char* name;
  const char* dir;
  const char* input;
  const char* output;
};

class OutputPathFor : public testing::TestWithParam<NameCase> {};

// The folder part of the input is dropped, then the text from the last point of the name on, and
// the extension is appended: "run.1.dat" loses ".dat" and becomes "run.1.csv".
TEST_P(OutputPathFor, DropsOnlyTheLastExtension) {
  const NameCase& c = GetParam();
  EXPECT_EQ(outputPathFor(c.dir, c.input, ".csv"), c.output);
}

// The rows "run.1.dat" and "run.2.dat" belong together: cutting at the first point would send both
// to run.csv. A point that begins the name starts no extension, so ".dat" stays whole, and the
// point in "v1.2/run" belongs to the folder. A folder that ends in a slash gets no second one.
INSTANTIATE_TEST_SUITE_P(Names, OutputPathFor,
                         testing::Values(NameCase{"Plain", "out", "bridge.dat", "out/bridge.csv"},
                                         NameCase{"InAFolder", "out", "campaign/day 1/run7.dat", "out/run7.csv"},
                                         NameCase{"SeveralPoints", "out", "run.1.dat", "out/run.1.csv"},
                                         NameCase{"SecondOfSeveralPoints", "out", "run.2.dat", "out/run.2.csv"},
                                         NameCase{"OnlyALeadingPoint", "out", "a/.dat", "out/.dat.csv"},
                                         NameCase{"NoExtension", "out", "run", "out/run.csv"},
                                         NameCase{"PointInTheFolderOnly", "out", "v1.2/run", "out/run.csv"},
                                         NameCase{"FolderWithSlash", "out/", "run.dat", "out/run.csv"},
                                         NameCase{"StandardInput", "out", "-", "out/-.csv"}),
                         test::RowName());

// Most calls are about the table alone, so ".csv" is the default; a test of the picture passes its
// extension too. The extensions are views, and the callers give literals, which outlive the call.
std::string refusalOf(const std::string& dir, const std::vector<std::string>& inputs,
                      std::vector<std::string_view> extensions = {".csv"}) {
  return outputNamesRefusal(dir, inputs, extensions);
}

TEST(OutputNamesRefusal, TwoInputsOfOneNameAreRefusedNamingBoth) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  const std::string a = dir.write("a/run.dat", "1\n");
  const std::string b = dir.write("b/run.dat", "2\n");
  const std::string out = dir.file("out");
  // The folder "out" is not made in this test, so the clash must be found from the names before
  // any output exists.
  EXPECT_EQ(refusalOf(out, {a, b}), "--output-dir: " + a + " and " + b + " would both be written to " + out +
                                        "/run.csv; rename one, or run them into separate folders");
  // The same file twice, and files that do not exist, collide by their names as well.
  EXPECT_NE(refusalOf(out, {a, dir.file("c.dat"), a}).find(a + " and " + a), std::string::npos);
  // The extensions differ here, yet both names shorten to "none" and so lead to none.csv.
  EXPECT_NE(refusalOf(out, {"x/none.dat", "y/none.txt"}).find("x/none.dat and y/none.txt"), std::string::npos);
}

TEST(OutputNamesRefusal, DistinctNamesPass) {
  TempDir dir;
  // The four names shorten to "run.1", "run.2", ".dat" and "run", which stay distinct under both
  // extensions.
  const std::vector<std::string> inputs = {dir.write("run.1.dat", "1\n"), dir.write("run.2.dat", "2\n"),
                                           dir.write(".dat", "3\n"), dir.write("run.dat", "4\n")};
  EXPECT_EQ(refusalOf(dir.file("out"), inputs, {".csv", ".svg"}), "");
  // Outputs that exist already are replaced: only inputs are protected.
  fs::create_directory(dir.path() / "out");
  // This is the very path that run.dat will be written to, but it is not among the inputs.
  dir.write("out/run.csv", "earlier\n");
  EXPECT_EQ(refusalOf(dir.file("out"), inputs), "");
}

// An output that is an input, however its path is spelt: the same path, another
// spelling of it, a hard link or a symbolic link to it; and for the picture as well.
TEST(OutputNamesRefusal, AnOutputThatIsAnInputIsRefused) {
  TempDir dir;
  const std::string day1 = dir.write("day1.csv", "t,x\n0,1\n");
  const std::string day2 = dir.write("day2.csv", "t,x\n0,2\n");
  // The message spells the output through the folder as it was given, with its ".", while the
  // input keeps the spelling it had on the list.
  const std::string message = "--output-dir: " + dir.file(".") + "/day1.csv, written for " + day1 +
                              ", would replace the input " + day1 + "; choose another folder";
  EXPECT_EQ(refusalOf(dir.file("."), {day1, day2}), message);
  EXPECT_NE(refusalOf(dir.path().string(), {day1, day2}).find("would replace the input " + day1), std::string::npos);

  const std::string legacy = dir.write("r.txt", "1\n2\n");
  // With ".txt" as the output's extension r.txt maps onto itself; with ".csv" the same input would
  // pass.
  EXPECT_NE(refusalOf(dir.path().string(), {legacy}, {".txt"}).find("would replace the input " + legacy),
            std::string::npos);

  fs::create_directory(dir.path() / "out");
  fs::create_directory(dir.path() / "in");
  const std::string input = dir.write("in/x.dat", "1\n");
  // The two paths share no folder and no extension, yet they name one file, and writing the output
  // would overwrite the samples.
  fs::create_hard_link(input, dir.path() / "out" / "x.csv");
  EXPECT_EQ(refusalOf(dir.file("out"), {input}), "--output-dir: " + dir.file("out") + "/x.csv, written for " + input +
                                                     ", would replace the input " + input + "; choose another folder");
  const std::string other = dir.write("in/y.dat", "2\n");
  fs::create_symlink(other, dir.path() / "out" / "y.svg");
  // Only y.svg leads to the input, so the table alone passes, and the second call shows that each
  // extension is checked, not just the first.
  EXPECT_EQ(refusalOf(dir.file("out"), {other}, {".csv"}), "");
  EXPECT_NE(refusalOf(dir.file("out"), {other}, {".csv", ".svg"}).find("would replace the input " + other),
            std::string::npos);
  // An input reached through a symbolic link is the file the link names.
  fs::create_symlink(dir.path() / "out" / "x.csv", dir.path() / "x.dat");
  // The output for x.dat is out/x.csv, which is where the link x.dat leads.
  EXPECT_NE(refusalOf(dir.file("out"), {dir.file("x.dat")}).find("would replace the input " + dir.file("x.dat")),
            std::string::npos);
}

// The names a.csv and b.csv differ, so comparing names finds nothing; a.csv is a link to b.csv,
// and the second result written would replace the first.
TEST(OutputNamesRefusal, TwoOutputsThatAreOneFileAreRefused) {
  TempDir dir;
  fs::create_directory(dir.path() / "out");
  const std::string target = dir.write("out/b.csv", "earlier\n");
  fs::create_symlink(target, dir.path() / "out" / "a.csv");
  const std::string a = dir.write("a.dat", "1\n");
  const std::string b = dir.write("b.dat", "2\n");
  EXPECT_NE(refusalOf(dir.file("out"), {a, b}).find(a + " and " + b + " would both be written to one file"),
            std::string::npos);
}

TEST(PrepareOutputFolder, MakesAMissingFolderOneLevelDeep) {
  TempDir dir;
  EXPECT_EQ(prepareOutputFolder(dir.file("new")), "");
  EXPECT_TRUE(fs::is_directory(dir.path() / "new"));
  EXPECT_EQ(prepareOutputFolder(dir.file("new")), "");  // already there
  // The parent is missing too. The refusal must also leave nothing half made, which the check on
  // "missing" below confirms.
  const std::string deep = dir.file("missing/new");
  EXPECT_EQ(prepareOutputFolder(deep), "Could not create the folder " + deep + ".");
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  const std::string file = dir.write("plain", "x");
  EXPECT_EQ(prepareOutputFolder(file), file + " is not a folder.");
}

TEST(InputKindRefusal, OnlyRegularFilesAreRead) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.dat");
  // Opening a FIFO for reading waits for a writer, and there is none here, so the kind has to be
  // found without opening the file; otherwise this test would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(inputKindRefusal(fifo), "not a regular file; --output-dir reads regular files only");
  EXPECT_EQ(inputKindRefusal(dir.path().string()), "not a regular file; --output-dir reads regular files only");
  EXPECT_EQ(inputKindRefusal(dir.write("plain.dat", "1\n")), "");
  // A link is judged by what it leads to, so one to a regular file passes.
  fs::create_symlink(dir.file("plain.dat"), dir.path() / "link.dat");
  EXPECT_EQ(inputKindRefusal(dir.file("link.dat")), "");
  EXPECT_EQ(inputKindRefusal(dir.file("missing.dat")), "");  // the reading names it
  EXPECT_EQ(inputKindRefusal("-"), "");
}

}  // namespace
}  // namespace tavelo
