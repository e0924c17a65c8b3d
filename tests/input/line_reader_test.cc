/*
 * Checks how LineReader turns a file's bytes into lines, and which paths it refuses to open. Most
 * checks write their bytes to a file in a fresh TempDir, read it to the end through readLines and
 * compare the whole list, so a missing, extra or misplaced piece shows. The line rules form a
 * table that is run with several block sizes, since the result must not depend on how reading is
 * split. The remaining tests use a reader directly, for refused paths, missing read permission,
 * the longest path and reopening. A reader must be opened before next() yields lines, and next()
 * gives no value at the end.
 */
#include "input/line_reader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

std::vector<std::string> readLines(const std::string& path, std::size_t blockSize) {
  LineReader reader(blockSize);
  // EXPECT is needed because the function returns a value, and ASSERT compiles only in functions
  // returning void. After a failed open the loop below still runs.
  EXPECT_TRUE(reader.open(path)) << path;
  std::vector<std::string> lines;
  while (const auto line = reader.next()) lines.emplace_back(*line);
  return lines;
}

// Characters that differ from their neighbours, so a piece out of place shows.
std::string pattern(std::size_t length) {
  std::string text(length, ' ');
  // The letters repeat every 26 characters. Index 1499 is 57 * 26 + 17, so the piece after a full
  // one starts with 'r', not 'a', and cannot pass for the start of the line.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

constexpr std::size_t kMax = LineReader::kMaxLineLength;

struct Case {
  const char* name;
  // A std::string keeps its length, so a row may hold NUL bytes, provided its literal has the s
  // suffix; without it the text would stop at the first NUL.
  std::string content;
  // The pieces next() must give in order, without their line ends; a long line takes several
  // entries.
  std::vector<std::string> lines;
};

class LineRules : public testing::TestWithParam<Case> {};

// Every row is read with blocks of several sizes, so that each carriage return, line
// feed, Ctrl-Z and piece boundary also falls on the edge of a block somewhere.
TEST_P(LineRules, GivesTheExpectedLinesWithEveryBlockSize) {
  const Case& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.write("data.dat", c.content);
  for (std::size_t blockSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1499}, std::size_t{1500},
                                std::size_t{1501}, LineReader::kDefaultBlockSize}) {
    // Each pass opens the file with a new reader, so nothing carries over from one block size to
    // the next.
    EXPECT_EQ(readLines(path, blockSize), c.lines) << "block size " << blockSize;
  }
}

const std::string kLong1600 = pattern(1600);
const std::string kLong2998 = pattern(2998);

// A piece is given out as soon as it holds 1499 characters, without waiting for its line feed. So
// 1499 characters and a line feed give the piece and then an empty line, and 2998 give two pieces
// and an empty line, while 1600 without a line feed give only the first 1499, the other 101 being
// dropped as unfinished. The Ctrl-Z literals are split in two because a hex escape takes in every
// hex digit that follows: "\x1ab" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineRules,
    testing::Values(Case{"EmptyFile", "", {}}, Case{"LineFeeds", "a\nbc\n", {"a", "bc"}},
                    Case{"CrLfReadsAsLf", "a\r\nbc\r\n", {"a", "bc"}}, Case{"EmptyLines", "\n\r\n\n", {"", "", ""}},
                    Case{"LoneCrIsOrdinary", "a\rb\n\rc\n", {"a\rb", "\rc"}},
                    Case{"OnlyTheCrBeforeLfIsDropped", "a\r\r\n", {"a\r"}},
                    Case{"LfCrIsLineFeedThenOrdinaryCr", "a\n\rb\n", {"a", "\rb"}},
                    Case{"LastLineWithoutLfIsDropped", "a\nb", {"a"}},
                    Case{"LastLineEndingInCrIsDropped", "a\nb\r", {"a"}}, Case{"OnlyALineWithoutLf", "title", {}},
                    Case{"CtrlZAtStart",
                         "\x1a"
                         "a\nb\n",
                         {}},
                    Case{"CtrlZAtStartOfLine2",
                         "a\n\x1a"
                         "b\nc\n",
                         {"a"}},
                    Case{"CtrlZInsideALineDropsIt",
                         "a\nb\x1a"
                         "c\nd\n",
                         {"a"}},
                    Case{"CtrlZBetweenCrAndLf", "a\r\x1a\nb\n", {}},
                    Case{"OnlyTheFirstCtrlZCounts",
                         "a\n\x1a"
                         "b\n\x1a"
                         "c\n",
                         {"a"}},
                    Case{"NulEndsTheText", "ab\0cd\nef\n"s, {"ab", "ef"}}, Case{"NulFirst", "\0x\n"s, {""}},
                    Case{"Line1498", pattern(1498) + "\n", {pattern(1498)}},
                    Case{"Line1499GivesAnEmptyRemainder", pattern(1499) + "\nz\n", {pattern(1499), "", "z"}},
                    Case{"Line1500", pattern(1500) + "\n", {pattern(1499), pattern(1500).substr(1499)}},
                    Case{"Line1600", kLong1600 + "\n", {kLong1600.substr(0, kMax), kLong1600.substr(kMax)}},
                    Case{"Line2998", kLong2998 + "\n", {kLong2998.substr(0, kMax), kLong2998.substr(kMax), ""}},
                    Case{"CrLfAfter1498CountsAsLf", pattern(1498) + "\r\nz\n", {pattern(1498), "z"}},
                    Case{"CrLfAfter1499", pattern(1499) + "\r\nz\n", {pattern(1499), "", "z"}},
                    Case{"LoneCrIsThe1499thCharacter", pattern(1498) + "\rz\n", {pattern(1498) + "\r", "z"}},
                    Case{"CrLfPairsInsideALongLineCountOnce", "\r\n" + pattern(1499) + "\r\n", {"", pattern(1499), ""}},
                    Case{"FullPieceNeedsNoLf", pattern(1499), {pattern(1499)}},
                    Case{"FullPieceThenCrAtEnd", pattern(1499) + "\r", {pattern(1499)}},
                    Case{"LongLineWithoutLfKeepsItsFullPieces", kLong1600, {kLong1600.substr(0, kMax)}},
                    Case{"CtrlZInsideALongLine", pattern(1550) + "\x1a\n", {pattern(1499)}},
                    // The NUL cuts the text, but the piece still ends 1499 characters after its start.
                    Case{"NulInALongLine",
                         "0123456789"s + '\0' + std::string(1589, 'b') + "\nz\n",
                         {"0123456789", std::string(101, 'b'), "z"}}),
    test::RowName());

TEST(LineReader, CrLfTranslationDoesNotDependOnTheBlockBoundary) {
  // With blocks of 1000, the pair of each line falls across a boundary in turn.
  std::string content;
  std::vector<std::string> expected;
  // The longest line here has 1009 characters, below the limit of 1499, so each gives exactly one
  // piece. Lengths of 1499 or more would need further entries in the expected list.
  for (std::size_t length = 990; length < 1010; ++length) {
    content += pattern(length) + "\r\n";
    expected.push_back(pattern(length));
  }
  test::TempDir dir;
  EXPECT_EQ(readLines(dir.write("crlf.dat", content), 1000), expected);
}

TEST(LineReader, RefusesWhatCannotBeReadAsAFile) {
  test::TempDir dir;
  LineReader reader;
  EXPECT_FALSE(reader.open(dir.file("missing.dat")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.dat")));
  // On Linux a folder can be opened for reading and fails only when it is read, so a successful
  // system open does not prove that there is a file.
  EXPECT_FALSE(reader.open(dir.path().string()));
  EXPECT_FALSE(reader.open(""));
  // Passed on as a C string, this path would end at the NUL and name data.dat, which exists. The
  // refusal shows that the whole string is looked at.
  EXPECT_FALSE(reader.open(dir.write("data.dat", "1\n") + '\0' + "x"));
  EXPECT_FALSE(reader.next().has_value());
}

// Permissions refuse nothing to the superuser, so as root the check runs in a child as
// the user and group nobody. In a folder that user may enter, a readable file opens and
// one without read permission does not.
TEST(LineReader, RefusesAFileWithoutReadPermission) {
  test::TempDir dir;
  // The child may run as another user, who needs access to the folder to reach either file.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::string readable = dir.write("open.dat", "1\n");
  const std::string locked = dir.write("locked.dat", "1\n");
  // Read permission for the owner serves a run as an ordinary user, and that for others serves the
  // child once it has become nobody.
  std::filesystem::permissions(readable, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // A failed expectation in the child would not reach the parent's test result, so the child
  // reports its finding as an exit status.
  enum : int { kAsExpected, kReadableRefused, kLockedOpened, kNoUnprivilegedUser };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The order matters: after setuid the process no longer has the right to change its groups. If
    // the user is not root, the first test fails and the child goes on as that user.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      // _exit ends the child at once, without destructors or exit handlers, so the folder is left
      // to the parent and buffered output is not written twice. Returning instead would run the
      // remaining tests a second time.
      _exit(kNoUnprivilegedUser);
    }
    LineReader reader;
    if (!reader.open(readable)) _exit(kReadableRefused);
    LineReader second;
    _exit(second.open(locked) ? kLockedOpened : kAsExpected);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so this comes before WEXITSTATUS is
  // used.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoUnprivilegedUser) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(WEXITSTATUS(status), kAsExpected);
}

// A file whose path has exactly `length` characters, in nested folders under `dir`.
std::string fileWithPathLength(const test::TempDir& dir, std::size_t length) {
  // Folders of 100 characters are added until at most 200 remain for the file name, which keeps
  // every name under the usual limit of 255. With a dir of 20 characters and a length of 300, one
  // folder makes 121, and the name gets 300 - 121 - 1 = 178. The path of dir must be shorter than
  // length - 1, or the unsigned subtraction wraps.
  std::filesystem::path folder = dir.path();
  while (folder.string().size() + 1 + 200 < length) folder /= std::string(100, 'd');
  std::filesystem::create_directories(folder);
  const std::size_t nameLength = length - folder.string().size() - 1;
  const std::string path = (folder / std::string(nameLength, 'f')).string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fputs("1\n", out);
  std::fclose(out);
  return path;
}

TEST(LineReader, APathOf300CharactersIsNeverOpened) {
  test::TempDir dir;
  const std::string path299 = fileWithPathLength(dir, 299);
  const std::string path300 = fileWithPathLength(dir, 300);
  ASSERT_EQ(path299.size(), 299u);
  ASSERT_EQ(path300.size(), 300u);
  // Shows that the file is there and readable, so that the refusal below can only come from the
  // length of its path.
  ASSERT_TRUE(test::readFile(path300).exists);
  LineReader reader;
  EXPECT_TRUE(reader.open(path299));
  EXPECT_FALSE(reader.open(path300));
}

TEST(LineReader, OpeningAnotherFileStartsAfresh) {
  test::TempDir dir;
  const std::string first = dir.write("first.dat", "a\nb\nc\n");
  const std::string second = dir.write("second.dat", "x\ny\n");
  LineReader reader(2);
  ASSERT_TRUE(reader.open(first));
  EXPECT_EQ(reader.next(), "a");
  // The first file still has "b" and "c" unread here; neither may appear among the lines of the
  // second.
  ASSERT_TRUE(reader.open(second));
  EXPECT_EQ(reader.next(), "x");
  EXPECT_EQ(reader.next(), "y");
  EXPECT_FALSE(reader.next().has_value());
  // Asking again after the end must give no value again, not start over or repeat a line.
  EXPECT_FALSE(reader.next().has_value());
}

}  // namespace
}  // namespace tavelo
