/*
 * Holds the usage text to the option table and the parser, so that they cannot drift apart
 * unnoticed. One test goes from the table to the text, another feeds options found in the text to
 * parseOptions. Searches for wording use the text flattened by unwrapped(), since a phrase may be
 * wrapped; checks of layout need the raw text.
 */
#include "app/usage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/option_table.h"
#include "app/options.h"

namespace tavelo {
namespace {

// The text without the line breaks and indents of its wrapping.
std::string unwrapped(std::string_view text) {
  std::string flat;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      blank = true;
      continue;
    }
    // The space is written only once another character follows, so none is left at either end: "
    // a\n   b " gives "a b".
    if (blank && !flat.empty()) flat += ' ';
    blank = false;
    flat += c;
  }
  return flat;
}

// Every option of the table is listed, its help and its default beside it.
TEST(Usage, ListsEveryOptionOfTheTableWithItsDefault) {
  const std::string text(usageText());
  const std::string flat = unwrapped(text);
  for (const OptionSpec& spec : optionTable()) {
    std::string head = "--";
    head += spec.name;
    if (spec.value == OptionValue::required) {
      head += '=';
      head += spec.placeholder;
    } else if (spec.value == OptionValue::optional) {
      head += "[=";
      head += spec.placeholder;
      head += ']';
    }
    if (spec.shortName != 0) head = std::string("-") + spec.shortName + ", " + head;
    std::string entry = head + " " + unwrapped(spec.help);
    if (spec.value != OptionValue::none && !spec.defaultValue.empty()) {
      entry += " (default: " + std::string(spec.defaultValue) + ")";
    }
    EXPECT_NE(flat.find(entry), std::string::npos) << entry;
    // Without a short name, four blanks stand in for "-x, " so that the long names line up.
    EXPECT_NE(text.find("\n  " + std::string(spec.shortName != 0 ? "" : "    ") + head), std::string::npos) << head;
  }
}

// The parser takes every option the text shows.
TEST(Usage, ShowsOnlyOptionsTheParserTakes) {
  const std::string text(usageText());
  std::size_t at = 0;
  int shown = 0;
  while ((at = text.find("\n      --", at)) != std::string::npos) {
    // Skips the line break and six blanks, leaving at on the dashes.
    at += 7;
    const std::size_t end = text.find_first_of("=[ \n", at + 2);
    const std::string option = text.substr(at, end - at);
    // An optional value, shown as "[=", is left out. The 1 may be refused as a value, since only
    // an unknown option fails here.
    const std::string argument = text[end] == '=' ? option + "=1" : option;
    const OptionsResult result = parseOptions(std::vector<std::string_view>{argument}, Capabilities{});
    EXPECT_EQ(result.error.find("unknown option"), std::string::npos) << option;
    ++shown;
  }
  // Without this the test would pass on nothing if the indent changed and the search found no
  // option.
  EXPECT_GE(shown, 15);
}

TEST(Usage, GivesTheDefaultsAndTheExitStatuses) {
  const std::string flat = unwrapped(usageText());
  for (const char* part :
       {"(default: legacy)", "(default: constant)", "(default: density)", "(default: mean)", "(default: error)",
        "(default: N/2)", "(default: 1200x700)", "(default: 10)", "(default: boxcar; hann with --segment)",
        "0 when the run succeeded", "1 when a step failed", "2 for a command", "Reading rules:"}) {
    EXPECT_NE(flat.find(part), std::string::npos) << part;
  }
}

TEST(Usage, FitsEightyColumns) {
  const std::string text(usageText());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace tavelo
