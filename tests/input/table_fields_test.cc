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
  std::vector<std::string> fields;
  FieldCursor cursor(line, rules);
  Field field;
  while (cursor.next(field)) {
    std::string text(field.text);
    if (field.quoted) text.assign(1, '[').append(unquote(field)).push_back(']');
    fields.push_back(text);
  }
  return fields;
}

enum class Rules { kDefault, kDecimalComma, kTabOnly, kSemicolonBlank };

FieldRules rulesOf(Rules which) {
  switch (which) {
    case Rules::kDefault: return defaultFieldRules();
    case Rules::kDecimalComma: return decimalCommaFieldRules();
    case Rules::kTabOnly: return explicitFieldRules("\t", false);
    case Rules::kSemicolonBlank: return explicitFieldRules("; ", false);
  }
  return {};
}

struct Case {
  const char* name;
  Rules rules;
  std::string line;
  std::vector<std::string> fields;
};

class SplitLine : public testing::TestWithParam<Case> {};

TEST_P(SplitLine, GivesTheFields) {
  const Case& c = GetParam();
  EXPECT_EQ(fieldsOf(c.line, rulesOf(c.rules)), c.fields);
}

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
                    Case{"SemicolonAndBlank", Rules::kSemicolonBlank, " 1 ;2 ; ;4", {"1", "2", "", "4"}}),
    test::RowName());

struct SeparatorCase {
  const char* name;
  std::string separators;
  bool decimalComma;
  bool accepted;
};

class SeparatorSet : public testing::TestWithParam<SeparatorCase> {};

TEST_P(SeparatorSet, IsRefusedWhenItCannotSeparate) {
  const SeparatorCase& c = GetParam();
  const std::optional<std::string> problem = separatorProblem(c.separators, c.decimalComma);
  EXPECT_EQ(!problem.has_value(), c.accepted) << problem.value_or("");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, SeparatorSet,
    testing::Values(SeparatorCase{"Semicolon", ";", false, true}, SeparatorCase{"TabAndBlank", "\t ", false, true},
                    SeparatorCase{"CommaWithDecimalPoint", ",", false, true}, SeparatorCase{"Empty", "", false, false},
                    SeparatorCase{"Digit", ";5", false, false}, SeparatorCase{"Point", ".", false, false},
                    SeparatorCase{"Minus", "-", false, false}, SeparatorCase{"ExponentLetter", "e", false, false},
                    SeparatorCase{"Quote", "\"", false, false}, SeparatorCase{"CommentMark", "#", false, false},
                    SeparatorCase{"CommaWithDecimalComma", ";,", true, false}),
    test::RowName());

}  // namespace
}  // namespace tavelo
