// The manual page and README's option table against the option table: the same options,
// each with the table's default.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/option_table.h"

namespace tavelo {
namespace {

// A file that cannot be opened yields an empty text, which the callers then report as a missing
// OPTIONS section or a missing table.
std::string readSource(const std::string& path) {
  std::ifstream in(std::string(TAVELO_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lambda takes an unsigned char because tolower is undefined for negative values other than
// EOF, which bytes above 127 would be where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The long names (without "--") in a text where a hyphen may be written `\-`.
std::vector<std::string> longNames(std::string text) {
  // The escaped hyphens must go first, as the pattern below knows only plain ones:
  // `\-\-some\-name` becomes --some-name and yields "some-name".
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::vector<std::string> names;
  // A name starts and ends with a letter, so a hyphen that follows it in the text is not taken in.
  const std::regex option("--([a-z][a-z-]*[a-z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// The words a man page's source shows, without its macros and escapes: the alternating
// font macros join their arguments, `\c` joins the next line.
std::string manText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::string line : lines) {
    const std::smatch none;
    std::smatch macro;
    // These macros set their arguments in alternating fonts with no blank between them, so `.BR
    // name (1)` has to become "name(1)".
    if (std::regex_match(line, macro, std::regex(R"(\.(BR|BI|IB|IR|RB|RI)\s+(.*))"))) {
      std::string joined;
      std::smatch argument;
      std::string rest = macro[2];
      // An argument is either a quoted string, which may hold blanks, or a run of other
      // characters; which group matched tells the two apart.
      const std::regex word(R"re("([^"]*)"|(\S+))re");
      while (std::regex_search(rest, argument, word)) {
        joined += argument[1].matched ? argument[1].str() : argument[2].str();
        // The match refers to characters inside rest, so the argument has to be copied out before
        // rest is replaced by what follows it.
        rest = argument.suffix();
      }
      line = joined;
    } else if (std::regex_match(line, macro, std::regex(R"(\.(B|I)\s+(.*))"))) {
      line = std::regex_replace(macro[2].str(), std::regex("\""), "");
    } else if (line.starts_with(".")) {
      // Other macro lines show no words of their own and add nothing, not even a blank.
      continue;
    }
    const bool joinNext = line.ends_with("\\c");
    // The two characters of `\c` are cut and no blank is added, so "foo\c" followed by "bar" reads
    // "foobar".
    if (joinNext) line.resize(line.size() - 2);
    text += line;
    if (!joinNext) text += ' ';
  }
  text = std::regex_replace(text, std::regex(R"(\\f[BIPR])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\\((lq|rq))"), "\"");
  text = std::regex_replace(text, std::regex(R"(\\\(ha)"), "^");
  text = std::regex_replace(text, std::regex(R"(\\[&~])"), "");
  // White space is collapsed last, after the escapes are gone, so a phrase broken over two source
  // lines can be found with single blanks.
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The manual's option entries: the long name of each tag under OPTIONS, and the text of
// its paragraph.
std::map<std::string, std::string> manualEntries(std::vector<std::string>& problems) {
  const std::vector<std::string> lines = linesOf(readSource("docs/tavelo.1"));
  std::map<std::string, std::string> entries;
  const auto start = std::find(lines.begin(), lines.end(), ".SH OPTIONS");
  if (start == lines.end()) problems.push_back("the manual page has no OPTIONS section");
  // Without an OPTIONS section start is the end and the loop does not run. The check on at + 1
  // ensures that a .TP has a tag line after it to read.
  for (auto at = start; at != lines.end() && at + 1 != lines.end(); ++at) {
    // The first line is itself a .SH heading, so only a later one ends the section.
    if (at != start && at->starts_with(".SH")) break;
    if (*at != ".TP") continue;
    const std::vector<std::string> names = longNames(*(at + 1));
    if (names.size() != 1) {
      problems.push_back("the manual's entry \"" + *(at + 1) + "\" names " + std::to_string(names.size()) +
                         " long options");
      continue;
    }
    // The paragraph runs to the next tag, subsection or section. Other macros, such as a paragraph
    // break, do not end it, so a default given in a later paragraph of the entry still counts.
    auto end = at + 1;
    while (end != lines.end() && *end != ".TP" && !end->starts_with(".SS") && !end->starts_with(".SH")) ++end;
    entries[names[0]] = manText(std::vector<std::string>(at + 2, end));
  }
  return entries;
}

// README's option table: the long name of each row's first cell, and its default cell
// without the backticks.
std::map<std::string, std::string> readmeRows(std::vector<std::string>& problems) {
  std::map<std::string, std::string> rows;
  bool inTable = false;
  for (const std::string& line : linesOf(readSource("README.md"))) {
    if (line.starts_with("| option | values | default |")) {
      inTable = true;
      continue;
    }
    // Lines ahead of the header are passed over, and so is the rule below it; after that the first
    // line without a leading bar ends the table.
    if (!inTable || line.starts_with("|---")) continue;
    if (!line.starts_with("|")) break;
    std::vector<std::string> cells;
    // Starting at 1 skips the leading bar, and the closing bar ends the last cell without opening
    // another: "| a | b | c |" gives three cells. A bar written `\|` belongs to its cell.
    std::size_t at = 1;
    while (at < line.size()) {
      std::size_t end = at;
      while (end < line.size() && !(line[end] == '|' && line[end - 1] != '\\')) ++end;
      cells.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    if (cells.size() != 3) {
      problems.push_back("README's row \"" + line + "\" has " + std::to_string(cells.size()) + " cells");
      continue;
    }
    const std::vector<std::string> names = longNames(cells[0]);
    if (names.size() != 1) {
      problems.push_back("README's row \"" + line + "\" names " + std::to_string(names.size()) + " long options");
      continue;
    }
    // Backticks go before the trimming, so blanks just inside them are trimmed as well; the
    // escaped bars are turned back last.
    std::string value = std::regex_replace(cells[2], std::regex("`"), "");
    value = std::regex_replace(value, std::regex(R"(^\s+|\s+$)"), "");
    rows[names[0]] = std::regex_replace(value, std::regex(R"(\\\|)"), "|");
  }
  if (!inTable) problems.push_back("README has no option table");
  return rows;
}

TEST(OptionDocuments, TheManualPageDocumentsEveryOptionWithItsDefault) {
  std::vector<std::string> problems;
  const std::map<std::string, std::string> entries = manualEntries(problems);
  for (const OptionSpec& spec : optionTable()) {
    const auto entry = entries.find(std::string(spec.name));
    if (entry == entries.end()) {
      problems.push_back("the manual page has no entry for --" + std::string(spec.name));
      continue;
    }
    // An option without a default needs an entry but no statement about it.
    if (spec.defaultValue.empty()) continue;
    const std::string text = lower(entry->second);
    // The value is looked for only from the first "default" onwards, so naming it earlier among
    // the possible values is not enough. Both sides are in lower case, so "Default: Auto"
    // satisfies a default of "auto".
    const std::size_t said = text.find("default");
    if (said == std::string::npos || text.find(lower(std::string(spec.defaultValue)), said) == std::string::npos) {
      problems.push_back("the manual's --" + std::string(spec.name) + " does not give the default \"" +
                         std::string(spec.defaultValue) + "\": " + entry->second);
    }
  }
  // The opposite direction finds entries left behind for options that the table does not have.
  for (const auto& [name, text] : entries) {
    if (findLongOption(name) == nullptr) problems.push_back("the manual page documents --" + name + ", no option");
  }
  // Problems are gathered and reported together, so one run shows every difference between the
  // page and the table.
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  // Entries are keyed by name, so two options with the same name in the table would leave fewer
  // entries than options.
  EXPECT_GE(entries.size(), optionTable().size());
}

TEST(OptionDocuments, ReadmesTableListsEveryOptionWithItsDefault) {
  std::vector<std::string> problems;
  const std::map<std::string, std::string> rows = readmeRows(problems);
  for (const OptionSpec& spec : optionTable()) {
    const auto row = rows.find(std::string(spec.name));
    if (row == rows.end()) {
      // The cell must begin with the default, here in the same case, and may go on with a remark:
      // "10 (percent)" passes for "10".
      problems.push_back("README's option table has no row for --" + std::string(spec.name));
    } else if (!spec.defaultValue.empty() && !row->second.starts_with(spec.defaultValue)) {
      problems.push_back("README gives --" + std::string(spec.name) + " the default \"" + row->second +
                         "\", the table \"" + std::string(spec.defaultValue) + "\"");
    }
  }
  for (const auto& [name, value] : rows) {
    if (findLongOption(name) == nullptr) problems.push_back("README's table lists --" + name + ", no option");
  }
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_GE(rows.size(), optionTable().size());
}

}  // namespace
}  // namespace tavelo
