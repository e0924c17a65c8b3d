/*
 * Checks the rules that cut raw text into lines and fields: where a line ends, where Ctrl-Z or a
 * NUL ends the text, and which characters separate data. The line table hands findNextLine a
 * buffer together with a flag telling whether more text may follow, and that flag decides between
 * asking for more and settling an unfinished line.
 */
#include "base/text_rules.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;
using Kind = LineStep::Kind;

struct StepCase {
  const char* name;
  std::string text;
  bool endOfText;
  Kind kind;
  std::size_t length;
  std::size_t next;
};

class FindNextLine : public testing::TestWithParam<StepCase> {};

TEST_P(FindNextLine, FindsTheReadAtTheStart) {
  const StepCase& c = GetParam();
  const LineStep step = findNextLine(c.text.data(), c.text.size(), c.endOfText);
  EXPECT_EQ(step.kind, c.kind);
  // Length and next are compared for a line only; the zeros in the other rows are never looked at.
  if (c.kind == Kind::line) {
    EXPECT_EQ(step.length, c.length);
    EXPECT_EQ(step.next, c.next);
  }
}

const std::string kPiece(kMaxLineLength, 'a');
const std::string kPieceEndingInCr = std::string(kMaxLineLength - 1, 'a') + "\r";

// The length leaves out the line end while next steps over it: "ab\r\ncd" gives 2 and 4. A full
// piece whose last character is a CR is undecided until the next character is known, as an LF
// would make the pair a line end: then the length is kMaxLineLength - 1 and next is kMaxLineLength
// + 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindNextLine,
    testing::Values(StepCase{"LineFeedEndsALine", "ab\ncd", false, Kind::line, 2, 3},
                    StepCase{"CrLfReadsAsLineFeed", "ab\r\ncd", true, Kind::line, 2, 4},
                    StepCase{"LoneCrIsOrdinary", "a\rb\n", true, Kind::line, 3, 4},
                    StepCase{"EmptyLine", "\n", true, Kind::line, 0, 1},
                    StepCase{"UnfinishedLineNeedsMore", "abc", false, Kind::needMore, 0, 0},
                    StepCase{"UnfinishedLastLineIsDropped", "abc", true, Kind::endOfText, 0, 0},
                    StepCase{"NothingLeft", "", true, Kind::endOfText, 0, 0},
                    StepCase{"FullPieceIsALine", kPiece + "b\n", false, Kind::line, kMaxLineLength, kMaxLineLength},
                    StepCase{"FullPieceAtTheEndIsALine", kPiece, true, Kind::line, kMaxLineLength, kMaxLineLength},
                    StepCase{"PieceEndingInCrBeforeLfIsShorter", kPieceEndingInCr + "\nb", false, Kind::line,
                             kMaxLineLength - 1, kMaxLineLength + 1},
                    StepCase{"PieceEndingInCrBeforeOther", kPieceEndingInCr + "b", false, Kind::line, kMaxLineLength,
                             kMaxLineLength},
                    StepCase{"PieceEndingInCrNeedsTheNextCharacter", kPieceEndingInCr, false, Kind::needMore, 0, 0},
                    StepCase{"PieceEndingInCrAtTheEnd", kPieceEndingInCr, true, Kind::line, kMaxLineLength,
                             kMaxLineLength},
                    StepCase{"LineFeedJustAfterAPieceStartsTheNextRead", kPiece + "\n", false, Kind::line,
                             kMaxLineLength, kMaxLineLength}),
    test::RowName());

TEST(TextRules, CtrlZEndsTheText) {
  // The literal is split because a hexadecimal escape takes in all hex digits that follow, and
  // "cd" would become part of it.
  EXPECT_EQ(lengthBeforeCtrlZ("ab\x1a"
                              "cd",
                              5),
            2u);
  EXPECT_EQ(lengthBeforeCtrlZ("abcd", 4), 4u);
  EXPECT_EQ(lengthBeforeCtrlZ("\x1a", 1), 0u);
}

TEST(TextRules, ANulEndsTheTextOfALine) {
  // The explicit length 5 keeps the NUL and "cd" in the string; without it the constructor would
  // stop after "ab".
  const std::string line("ab\0cd", 5);
  EXPECT_EQ(lineText(line.data(), line.size()), "ab");
  EXPECT_EQ(lineText("abc", 3), "abc");
}

TEST(TextRules, SeparatorsAreTabCommaAndBlank) {
  // Running over all 256 codes includes those that are negative where char is signed.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    EXPECT_EQ(isDataSeparator(ch), kDataSeparators.find(ch) != std::string_view::npos) << c;
  }
}

}  // namespace
}  // namespace tavelo
