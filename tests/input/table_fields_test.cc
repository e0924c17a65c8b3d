/*
 * Splits single lines into fields under several separator rules, and checks which sets of
 * separators are accepted or refused and with what message. For the splitting, a table row names
 * its rules by an enumerator, `rulesOf` builds them, and `fieldsOf` runs a cursor over the line
 * until it has no more fields and writes them as plain strings to compare. The separator sets go
 * straight to `separatorProblem`, which returns a message or nothing.
 */
#include "input/table_fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// The fields of `line`, each written as its text, in brackets when it was quoted.
std::vector<std::string> fieldsOf(std::string_view line, const FieldRules& rules) {
  // The result is one flat list of strings, so a row can state the number of fields, their text
  // and whether they were quoted in one comparison.
  std::vector<std::string> fields;
  FieldCursor cursor(line, rules);
  Field field;
  while (cursor.next(field)) {
    std::string text(field.text);
    // The brackets keep a quoted empty field, "[]", apart from an empty one, "". `unquote` turns
    // doubled quotes into single ones, so the line's "say ""hi""" becomes [say "hi"]. A field that
    // starts with a quote but does not count as quoted keeps its quote marks as text.
    if (field.quoted) text.assign(1, '[').append(unquote(field)).push_back(']');
    fields.push_back(text);
  }
  return fields;
}

// The enumerators keep the rows short; the rules themselves are built when a test runs.
enum class Rules { kDefault, kDecimalComma, kTabOnly, kSemicolonBlank, kSection, kSectionAndEuro };

FieldRules rulesOf(Rules which) {
  switch (which) {
    case Rules::kDefault: return defaultFieldRules();
    case Rules::kDecimalComma: return decimalCommaFieldRules();
    // With the tab as the one separator a blank is ordinary text, so "1 2" stays one field, and
    // two tabs enclose an empty field. Under the default rules a run of tabs and blanks separates
    // once.
    case Rules::kTabOnly: return explicitFieldRules("\t", false);
    case Rules::kSemicolonBlank: return explicitFieldRules("; ", false);
    case Rules::kSection: return explicitFieldRules("\xC2\xA7", false);                      // U+00A7
    case Rules::kSectionAndEuro: return explicitFieldRules("\xC2\xA7\xE2\x82\xAC ", false);  // and U+20AC
  }
  // Every enumerator returns above. This line serves a value outside the enumeration, and a new
  // enumerator needs its own case or its rows would run with empty rules.
  return {};
}

// `fields` is written the way `fieldsOf` writes it, brackets included.
struct Case {
  const char* name;
  Rules rules;
  std::string line;
  std::vector<std::string> fields;
};

class SplitLine : public testing::TestWithParam<Case> {};

// Comparing whole vectors also catches an empty field that is lost or added at the end of a line.
TEST_P(SplitLine, GivesTheFields) {
  const Case& c = GetParam();
  EXPECT_EQ(fieldsOf(c.line, rulesOf(c.rules)), c.fields);
}

// Under the default rules commas enclose fields, so ",," gives three empty ones, while blanks
// around a comma belong to it: "1 , 2" has two fields. A line of blanks has none. In " 1 ;2 ; ;4"
// the blanks beside a semicolon add nothing, but the two semicolons around a blank enclose an
// empty field. Literals such as "1\xC2\xA7" "2" are split because a hexadecimal escape takes in
// all hex digits that follow, and the 2 would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLine,
    testing::Values(Case{"Empty", Rules::kDefault, "", {}}, Case{"BlanksOnly", Rules::kDefault, " \t  ", {}},
                    Case{"BlanksAndTabsInRuns", Rules::kDefault, "  1 \t 2\t\t3  ", {"1", "2", "3"}},
                    Case{"CommaWithBlanksAround", Rules::kDefault, "1 , 2,\t3", {"1", "2", "3"}},
                    Case{"TwoCommasEncloseAnEmptyField", Rules::kDefault, "1,,3", {"1", "", "3"}},
                    Case{"LeadingComma", Rules::kDefault, ",2", {"", "2"}},
                    Case{"TrailingComma", Rules::kDefault, "1,2,", {"1", "2", ""}},
                    Case{"TrailingCommaAndBlanks", Rules::kDefault, "1, ", {"1", ""}},
                    Case{"CommasOnly", Rules::kDefault, ",,", {"", "", ""}},
                    Case{"Quoted", Rules::kDefault, "\"0.0010\",\"0.5187\"", {"[0.0010]", "[0.5187]"}},
                    Case{"QuotedSeparatorsBelongToTheField", Rules::kDefault, "\"a, b\" c", {"[a, b]", "c"}},
                    Case{"DoubledQuote", Rules::kDefault, "\"say \"\"hi\"\"\",2", {"[say \"hi\"]", "2"}},
                    Case{"EmptyQuoted", Rules::kDefault, "\"\",2", {"[]", "2"}},
                    Case{"TextAfterTheClosingQuote", Rules::kDefault, "\"1\"2,3", {"\"1\"2", "3"}},
                    Case{"UnclosedQuote", Rules::kDefault, "1,\"2,3", {"1", "\"2,3"}},
                    Case{"QuoteInsideAFieldIsText", Rules::kDefault, "5\"x 2", {"5\"x", "2"}},
                    Case{"DecimalCommaSemicolons", Rules::kDecimalComma, "0,000;0,2576", {"0,000", "0,2576"}},
                    Case{"DecimalCommaTabs", Rules::kDecimalComma, "0,000\t 0,2576", {"0,000", "0,2576"}},
                    Case{"DecimalCommaEmptyCell", Rules::kDecimalComma, "1;;3", {"1", "", "3"}},
                    Case{"TabOnlyKeepsEmptyCells", Rules::kTabOnly, "1\t\t3", {"1", "", "3"}},
                    Case{"TabOnlyCommaIsText", Rules::kTabOnly, "1,5\t2", {"1,5", "2"}},
                    Case{"TabOnlyBlanksArePartOfTheField", Rules::kTabOnly, "1 2\t3", {"1 2", "3"}},
                    Case{"SemicolonAndBlank", Rules::kSemicolonBlank, " 1 ;2 ; ;4", {"1", "2", "", "4"}},
                    // A separator of several bytes separates as a whole: a character that
                    // shares its first byte (U+00A8) or a stray byte of it is text.
                    Case{"MultiByteSeparator",
                         Rules::kSection,
                         "1\xC2\xA7"
                         "2\xC2\xA7"
                         "3",
                         {"1", "2", "3"}},
                    Case{"SharedFirstByteIsText",
                         Rules::kSection,
                         "a\xC2\xA8"
                         "b\xC2\xA7"
                         "c",
                         {"a\xC2\xA8"
                          "b",
                          "c"}},
                    Case{"StrayBytesAreText",
                         Rules::kSection,
                         "\xA7"
                         "1\xC2\xA7\xC2",
                         {"\xA7"
                          "1",
                          "\xC2"}},
                    Case{"MultiByteAtTheEndGivesAnEmptyField", Rules::kSection, "1\xC2\xA7", {"1", ""}},
                    Case{"QuotedBeforeAMultiByteSeparator",
                         Rules::kSection,
                         "\"a\xC2\xA7"
                         "b\"\xC2\xA7"
                         "2",
                         {"[a\xC2\xA7"
                          "b]",
                          "2"}},
                    Case{"TwoMultiByteSeparatorsAndABlank",
                         Rules::kSectionAndEuro,
                         "1 \xE2\x82\xAC"
                         "2\xC2\xA7\xC2\xA7"
                         "3 4",
                         {"1", "2", "", "3", "4"}}),
    test::RowName());

// `separators` is a std::string and no plain literal, so that a row can hold a zero byte, as Nul
// does.
struct SeparatorCase {
  const char* name;
  std::string separators;
  bool decimalComma;
  bool accepted;
};

class SeparatorSet : public testing::TestWithParam<SeparatorCase> {};

// No message means that the set is accepted. On a mismatch the message is printed, so a set
// refused by mistake shows its reason.
TEST_P(SeparatorSet, IsRefusedWhenItCannotSeparate) {
  const SeparatorCase& c = GetParam();
  const std::optional<std::string> problem = separatorProblem(c.separators, c.decimalComma);
  EXPECT_EQ(!problem.has_value(), c.accepted) << problem.value_or("");
}

// The messages follow "invalid value '...' for --separator (": each says what is wrong.
TEST(SeparatorSet, SaysWhyItIsRefused) {
  // An accepted set gives an empty optional, which equals no text, so these checks also fail when
  // a set is not refused. In ";5" the message names the 5, the character at fault, and not the
  // first of the set.
  EXPECT_EQ(separatorProblem("", false), "the separator set is empty");
  EXPECT_EQ(separatorProblem(";5", false), "'5' belongs to numbers and cannot separate fields");
  EXPECT_EQ(separatorProblem("a", false), "'a' is a letter and cannot separate fields");
  EXPECT_EQ(separatorProblem("\"", false), "'\"' cannot separate fields");
  EXPECT_EQ(separatorProblem("\r", false), "a line end cannot separate fields");
  EXPECT_EQ(separatorProblem(";\x1a", false), "Ctrl-Z ends the text and cannot separate fields");
  EXPECT_EQ(separatorProblem("\xC2", false), "the separators are no UTF-8 text");
  EXPECT_EQ(separatorProblem(",", true), "the comma cannot separate fields when it is the decimal mark");
}

// The comma is refused for its use as decimal mark and not in itself: "," passes with a decimal
// point, ";," fails with a decimal comma. The UTF-8 rows cover a first byte without its second
// (C2), a following byte without a first (A7), and C0 BB, a two-byte spelling of the semicolon
// that UTF-8 forbids. A decoder that merely joined the bits would take it for a valid separator.
INSTANTIATE_TEST_SUITE_P(
    Sets, SeparatorSet,
    testing::Values(SeparatorCase{"Semicolon", ";", false, true}, SeparatorCase{"TabAndBlank", "\t ", false, true},
                    SeparatorCase{"CommaWithDecimalPoint", ",", false, true}, SeparatorCase{"Empty", "", false, false},
                    SeparatorCase{"Digit", ";5", false, false}, SeparatorCase{"Point", ".", false, false},
                    SeparatorCase{"Minus", "-", false, false}, SeparatorCase{"ExponentLetter", "e", false, false},
                    SeparatorCase{"Quote", "\"", false, false}, SeparatorCase{"CommentMark", "#", false, false},
                    SeparatorCase{"CommaWithDecimalComma", ";,", true, false},
                    SeparatorCase{"MultiByteCharacter", "\xC2\xA7", false, true},
                    SeparatorCase{"FourByteCharacter", "\xF0\x9F\x98\x80", false, true},
                    SeparatorCase{"CommaWithDecimalPointBesideMultiByte", ",\xC2\xA7", false, true},
                    SeparatorCase{"Letter", "a", false, false}, SeparatorCase{"UpperLetter", ";X", false, false},
                    SeparatorCase{"Plus", "+", false, false}, SeparatorCase{"LineFeed", "\n", false, false},
                    SeparatorCase{"CarriageReturn", "\r", false, false}, SeparatorCase{"CtrlZ", ";\x1a", false, false},
                    SeparatorCase{"Nul", std::string(1, '\0'), false, false},
                    SeparatorCase{"CutUtf8", "\xC2", false, false}, SeparatorCase{"StrayByte", ";\xA7", false, false},
                    SeparatorCase{"OverlongUtf8", "\xC0\xBB", false, false}),
    test::RowName());

}  // namespace
}  // namespace tavelo
