/*
 * Checks how a command line becomes RunFields, from one text (parseCommandLine) and from separate
 * arguments (parseArguments), and how stripProgramName drops the leading program name. Both
 * readings are copied into Parsed, so the table rows of either kind are compared member by member.
 * In the rows the field count stops at five, and a field that isn't there reads as an empty string
 * or zero.
 */
#include "app/command_line.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Parsed {
  int count;
  std::string input;
  std::string output;
  int column;
  float frequency;
};

Parsed parseText(std::string_view text) {
  const RunFields fields = parseCommandLine(text);
  return {fields.fieldCount, fields.inputPath, fields.outputPath, fields.column, fields.frequency};
}

struct TextCase {
  const char* name;
  std::string_view text;
  int count;
  std::string input;
  std::string output;
  int column;
  float frequency;
};

// Rows are registered as Cases/CommandLineText, apart from the plain TESTs of the same name, which
// use another fixture; GoogleTest refuses two fixtures in one suite.
class CommandLineText : public testing::TestWithParam<TextCase> {};

TEST_P(CommandLineText, StoresTheFields) {
  const TextCase& c = GetParam();
  const Parsed p = parseText(c.text);
  EXPECT_EQ(p.count, c.count);
  EXPECT_EQ(p.input, c.input);
  EXPECT_EQ(p.output, c.output);
  EXPECT_EQ(p.column, c.column);
  EXPECT_EQ(p.frequency, c.frequency);
}

// Only blanks separate fields here: a tab stays inside its field, and a quote is an ordinary
// character, so the quoted row gives three fields with "out" in the column's place, read as 0. A
// number is read from its start, 12abc as 12 and 3.7 as 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineText,
    testing::Values(TextCase{"Empty", "", 0, "", "", 0, 0.0f}, TextCase{"BlanksOnly", "    ", 0, "", "", 0, 0.0f},
                    TextCase{"FiveFields", "in.dat out.dat 2 100 x", 5, "in.dat", "out.dat", 2, 100.0f},
                    TextCase{"SixFieldsCountFive", "a b 3 4 x y", 5, "a", "b", 3, 4.0f},
                    TextCase{"RunsOfBlanks", "  a    b   ", 2, "a", "b", 0, 0.0f},
                    TextCase{"TabJoinsTwoArguments", "a\tb c", 2, "a\tb", "c", 0, 0.0f},
                    TextCase{"ExponentFrequency", "a b 1 1e3", 4, "a", "b", 1, 1000.0f},
                    TextCase{"LettersFrequency", "a b 1 hz", 4, "a", "b", 1, 0.0f},
                    TextCase{"NegativeColumn", "a b -2", 3, "a", "b", -2, 0.0f},
                    TextCase{"ColumnWithTrailingText", "a b 12abc", 3, "a", "b", 12, 0.0f},
                    TextCase{"ColumnWithPoint", "a b 3.7", 3, "a", "b", 3, 0.0f},
                    TextCase{"QuotesHaveNoMeaning", "\"my file.dat\" out", 3, "\"my", "file.dat\"", 0, 0.0f},
                    TextCase{"NewlineEndsTheText", "a b\n3 4 5", 2, "a", "b", 0, 0.0f}),
    test::RowName());

TEST(CommandLineText, ExaminesAtMostFifteenHundredCharacters) {
  // The first field takes 1498 characters and the blank is the 1499th, so b is the 1500th and last
  // one read; c and d are left out.
  const std::string text = std::string(1498, 'a') + " bcd";
  const Parsed p = parseText(text);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.output, "b");
}

TEST(CommandLineText, KeepsAPathLongerThanThePathCapacityWhole) {
  const std::string longPath(400, 'p');
  EXPECT_EQ(parseText(longPath + " out").input, longPath);
}

Parsed parseArgs(const std::vector<std::string_view>& args) {
  const RunFields fields = parseArguments(args);
  return {fields.fieldCount, fields.inputPath, fields.outputPath, fields.column, fields.frequency};
}

TEST(CommandLineArguments, EachArgumentIsOneField) {
  const Parsed p = parseArgs({"my data.dat", "my out.dat", "2", "250.5", "x"});
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(p.input, "my data.dat");
  EXPECT_EQ(p.output, "my out.dat");
  EXPECT_EQ(p.column, 2);
  EXPECT_EQ(p.frequency, 250.5f);
}

// An empty argument (a script's unset variable) is an empty field, so the fields after it
// keep their places.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  int count;
  std::string input;
  std::string output;
  int column;
  float frequency;
};

class CommandLineArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineArguments, StoresTheFields) {
  const ArgumentsCase& c = GetParam();
  const Parsed p = parseArgs(c.arguments);
  EXPECT_EQ(p.count, c.count);
  EXPECT_EQ(p.input, c.input);
  EXPECT_EQ(p.output, c.output);
  EXPECT_EQ(p.column, c.column);
  EXPECT_EQ(p.frequency, c.frequency);
}

// In EmptyOutputShiftsNothing the third argument, "out", is the column and reads as 0, and "2" is
// the frequency; "100" is the fifth field and "x" isn't counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineArguments,
    testing::Values(ArgumentsCase{"EmptyArgumentsAreFieldsAndAtMostFiveCount",
                                  {"", "in", "", "out", "3", "10", "x", "y"},
                                  5,
                                  "",
                                  "in",
                                  0,
                                  0.0f},
                    ArgumentsCase{
                        "EmptyInputKeepsTheOthersInPlace", {"", "out", "2", "100", "x"}, 5, "", "out", 2, 100.0f},
                    ArgumentsCase{"EmptyOutputShiftsNothing", {"in", "", "out", "2", "100", "x"}, 5, "in", "", 0, 2.0f},
                    ArgumentsCase{"OneEmptyArgument", {""}, 1, "", "", 0, 0.0f},
                    ArgumentsCase{"FourEmptyArguments", {"", "", "", ""}, 4, "", "", 0, 0.0f},
                    ArgumentsCase{"TrailingEmptyFifth", {"in", "out", "2", "100", ""}, 5, "in", "out", 2, 100.0f}),
    test::RowName());

TEST(CommandLineArguments, NoArgumentsResetTheFields) {
  const Parsed p = parseArgs({});
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.column, 0);
  EXPECT_EQ(p.input, "");
}

// The test's own double-byte rule, passed to stripProgramName: a byte from 0x81 to 0x9f takes the
// next byte with it.
bool leadByte(unsigned char c) { return c >= 0x81 && c <= 0x9f; }

struct NameCase {
  const char* name;
  std::string_view commandLine;
  std::string_view rest;
};

class ProgramName : public testing::TestWithParam<NameCase> {};

TEST_P(ProgramName, IsRemoved) { EXPECT_EQ(stripProgramName(GetParam().commandLine, leadByte), GetParam().rest); }

// In TrailByteIsNoQuote the quote right after \x81 is that character's second byte, so the name
// runs on to the quote after c. Once the name ends, blanks and control characters before the next
// argument are dropped, while a trailing blank, as in "in ", stays. An opening blank means an
// empty name, and an unclosed quote takes the whole text.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramName,
                         testing::Values(NameCase{"Plain", "tavelo.exe in out", "in out"},
                                         NameCase{"Quoted", "\"C:\\my dir\\tavelo.exe\"  in ", "in "},
                                         NameCase{"QuotedWithoutClosingQuote", "\"tavelo in out", ""},
                                         NameCase{"ControlCharactersSkipped", "tavelo\t\x01 in", "in"},
                                         NameCase{"NameOnly", "tavelo", ""},
                                         NameCase{"TrailByteIsNoQuote", "\"ab\x81\"c\" in", "in"},
                                         NameCase{"LeadingBlankMeansNoName", " in out", "in out"}),
                         test::RowName());

}  // namespace
}  // namespace tavelo
