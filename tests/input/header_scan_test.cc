/*
 * Checks which title, names and units lines scanHeader records from the start of a file. Each case
 * writes its bytes to a temporary file, scans it and compares the outcome as one Header value,
 * copied from the scanner's HeaderLines. The cases fix how lines are counted, how long lines are
 * broken into pieces and what ends a text. A last test covers paths that cannot be opened.
 */
#include "input/header_scan.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using namespace std::string_literals;

// The flags are kept beside the texts because a header line may be empty: "T:" gives a title seen
// with no text, a file without a T line gives none seen.
struct Header {
  bool titleSeen = false;
  std::string title;
  bool namesSeen = false;
  std::string names;
  bool unitSeen = false;
  std::string unit;
  bool operator==(const Header&) const = default;
};

// GoogleTest finds this through the namespace of Header and uses it when a comparison fails; the
// quotes make blanks and empty texts visible.
void PrintTo(const Header& h, std::ostream* os) {
  *os << "{T " << h.titleSeen << " '" << h.title << "', C " << h.namesSeen << " '" << h.names << "', U " << h.unitSeen
      << " '" << h.unit << "'}";
}

// The values are matched by position, so their order must follow the fields of Header.
Header headerOf(const HeaderLines& s) {
  return {s.titleSeen, s.titleText, s.namesSeen, s.namesText, s.unitSeen, s.unitText};
}

struct Case {
  const char* name;
  std::string content;
  Header expected;
};

class HeaderScan : public testing::TestWithParam<Case> {};

TEST_P(HeaderScan, RecordsTheHeaderLinesAmongTheFirstFour) {
  const Case& c = GetParam();
  test::TempDir dir;
  const std::optional<HeaderLines> header = scanHeader(dir.write("data.dat", c.content));
  // Even an empty file gives a value, with nothing seen in it; the dereference below needs one.
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(headerOf(*header), c.expected);
}

const std::string kLong1600 = "1 " + std::string(1598, '2');
const std::string kLongTitle = std::string(60, 'a') + std::string(60, 'b');
// With "C: " before it this makes 1499 characters, a full piece, so whatever follows on the same
// line is read as a line of its own.
const std::string kNames1496 = std::string(1496, 'n');

// Contents with a NUL carry the s suffix, as a plain literal would end at the NUL when made a
// string. The literal after \x1a is split because the C that follows would be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderScan,
    testing::Values(
        Case{"EmptyFile", "", {}}, Case{"DataOnly", "1 2\n3 4\n", {}},
        Case{"TitleNamesUnits",
             "T: Bridge test\nC: time, strain\nU: s, m/m\n0.0, 1.25\n",
             {true, "Bridge test", true, "time, strain", true, "s, m/m"}},
        Case{"CrLfLikeLf",
             "T: Bridge test\r\nC: time, strain\r\nU: s, m/m\r\n0.0, 1.25\r\n",
             {true, "Bridge test", true, "time, strain", true, "s, m/m"}},
        Case{"ThirdCharacterIsDroppedWhateverItIs", "T:Bridge\n", {true, "ridge", false, "", false, ""}},
        Case{"TwoCharacterTitle", "T:\n", {true, "", false, "", false, ""}},
        Case{"ThreeCharacterTitle", "T: \n", {true, "", false, "", false, ""}},
        Case{"TitleWithoutLineFeedIsNotRead", "T: Bridge", {}},
        Case{"LowerCaseKeyCarriesNothing", "t: lower\nc: a\nu: b\n", {}},
        Case{"OtherKeysCarryNothing", "S: sampling frequency = 100Hz\nX: y\n", {}},
        Case{"SFirstThenTheThree", "S: 100\nT: t\nC: a b\nU: s m\n", {true, "t", true, "a b", true, "s m"}},
        Case{"UnitsOnTheFifthLineIgnored", "T: t\nC: a\n1\n2\nU: s\n", {true, "t", true, "a", false, ""}},
        Case{"LaterLineOfTheSameKeyWins", "T: first\nT: second\n", {true, "second", false, "", false, ""}},
        Case{"HeaderAfterDataStillCounts", "1 2\nC: x, y\n", {false, "", true, "x, y", false, ""}},
        Case{"LineTooShortToBeAHeader", ":\nT\n", {}},
        Case{"NulEndsTheText", "T: ab\0cd\n"s, {true, "ab", false, "", false, ""}},
        Case{"NulBeforeTheColon", "T\0: x\n"s, {}},
        Case{"TextKeepsCarriageReturnsAndBlanks", "C:  a\rb \n", {false, "", true, " a\rb ", false, ""}},
        // 1600 characters make lines 1 and 2, so the title is line 3, the names line 4.
        Case{"LongFirstLineCountsTwice", kLong1600 + "\nT: t\nC: a\nU: s\n", {true, "t", true, "a", false, ""}},
        Case{"CtrlZAtTheStartOfLine2",
             "T: t\n\x1a"
             "C: a\nU: s\n",
             {true, "t", false, "", false, ""}},
        Case{"TitleCutTo99Characters",
             "T: " + kLongTitle + "\n",
             {true, kLongTitle.substr(0, 99), false, "", false, ""}},
        Case{"LongestNamesKeptWhole", "C: " + kNames1496 + "\n", {false, "", true, kNames1496, false, ""}},
        Case{"PieceOfALongHeaderLineIsAHeaderLineOfItsOwn",
             "C: " + std::string(1496, 'n') + "U:xunits\n",
             {false, "", true, kNames1496, true, "units"}}),
    test::RowName());

TEST(HeaderScan, FailedOpenFindsNothingAndCreatesNoFile) {
  test::TempDir dir;
  const std::string missing = dir.file("missing.dat");
  // Three ways to fail: no such file, a directory, and a name of 300 characters, longer than
  // common file systems allow.
  for (const std::string& path : {missing, dir.path().string(), std::string(300, 'p')}) {
    EXPECT_FALSE(scanHeader(path).has_value()) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tavelo
