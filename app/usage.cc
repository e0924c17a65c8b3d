/*
 * Builds the help text from fixed paragraphs and the option table. buildUsage writes the headings
 * and calls appendGroup for each group, which picks that group's options from the table;
 * appendOption then lays out one option in two columns. The order of the calls is the order on the
 * page. usageText does this work at its first call and keeps the result for later ones.
 */
#include "app/usage.h"

#include <algorithm>
#include <string>

#include "app/option_table.h"

namespace tavelo {
namespace {

constexpr std::size_t kWidth = 80;
// The number of characters before the help text, which leaves 80 - 25 = 55 for the help on each
// line.
constexpr std::size_t kHelpColumn = 25;

// "  -c, --column=N|NAME" or "      --peaks[=K]".
std::string optionColumn(const OptionSpec& spec) {
  // Both forms take six characters, as in "  -c, ", so the long names line up whether or not an
  // option has a short one.
  std::string text = spec.shortName != 0 ? std::string("  -") + spec.shortName + ", " : std::string(6, ' ');
  text += "--";
  text += spec.name;
  if (spec.value == OptionValue::required) {
    text += '=';
    text += spec.placeholder;
  } else if (spec.value == OptionValue::optional) {
    text += "[=";
    text += spec.placeholder;
    text += ']';
  }
  return text;
}

// The help paragraph, with the default of an option that takes a value, wrapped at word
// boundaries into the help column; the first line goes beside the option when it fits.
void appendOption(std::string& out, const OptionSpec& spec) {
  std::string help(spec.help);
  // An option without a value shows no default even if its table entry holds one.
  if (spec.value != OptionValue::none && !spec.defaultValue.empty()) {
    help += " (default: ";
    help += spec.defaultValue;
    help += ')';
  }
  std::string line = optionColumn(spec);
  // At least two blanks must separate the option from its help, so option text of up to 23
  // characters shares the line. "  -c, --column=N|NAME" has 21 and stays; text of 24 gets a line
  // of its own, and the help starts below it.
  if (line.size() + 2 > kHelpColumn) {
    out += line + "\n";
    line.clear();
  }
  // Pads the option text up to the help column, or makes a blank indent when the line was just
  // cleared.
  line.resize(kHelpColumn, ' ');
  std::size_t lineWords = 0;
  std::size_t at = 0;
  while (at < help.size()) {
    // For the last word find returns npos, the largest value, and the minimum turns it into the
    // end of the text.
    const std::size_t end = std::min(help.find(' ', at), help.size());
    const std::string_view word = std::string_view(help).substr(at, end - at);
    // The 1 is the blank before the word. With 74 characters on the line, a word of 5 gives
    // exactly 80 and stays, while one of 6 moves down. A word too long for the column is still
    // placed on a line without words, so no blank line comes before it and it is never split.
    if (lineWords > 0 && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.assign(kHelpColumn, ' ');
      lineWords = 0;
    }
    if (lineWords > 0) line += ' ';
    line += word;
    ++lineWords;
    // Skips the blank after the word; after the last word this passes the end and stops the loop.
    at = end + 1;
  }
  // The last line is still pending here. An option with an empty help text gets its line from this
  // too.
  out += line + "\n";
}

void appendGroup(std::string& out, OptionGroup group) {
  for (const OptionSpec& spec : optionTable()) {
    // Options keep their table order within a group, so moving a table entry moves it in the help.
    if (spec.group == group) appendOption(out, spec);
  }
}

std::string buildUsage() {
  // These paragraphs carry their own line breaks; only the option help is wrapped by code, so an
  // edit here has to be wrapped by hand.
  std::string out =
      "Usage: tavelo [INPUT [OUTPUT [COLUMN [FREQUENCY [X]]]]]\n"
      "       tavelo [OPTION]... INPUT [OUTPUT] [COLUMN] [FREQUENCY]\n"
      "       tavelo [OPTION]... --output-dir=DIR -c COLUMN -f FREQUENCY FILE...\n"
      "       tavelo --merge-summaries=MERGED.csv PART.csv...\n"
      "\n"
      "Computes the spectrum of one column of a text data file.\n"
      "\n"
      "With five fields and no option Tavelo runs without a window: it reads column\n"
      "COLUMN (counted from 1) of INPUT, pads it with zeros to a power of two,\n"
      "transforms it and writes the spectrum sampled at FREQUENCY hertz to OUTPUT.\n"
      "The fifth field may be anything; its presence selects this batch run. With\n"
      "fewer fields Tavelo opens its window, prefilled with what was given.\n"
      "\n"
      "Any option that asks for a result makes the run a batch run without the fifth\n"
      "field: the analysis mode. Options may stand before, between or after the\n"
      "fields; '--' ends them. A long option takes its value as --name=value or\n"
      "--name value. INPUT '-' is standard input; OUTPUT '-' is standard output, and\n"
      "so is no OUTPUT with --format=csv or --format=tsv.\n"
      "\n"
      "With an option, a gzip, xz or zstd INPUT (known by its first bytes, standard\n"
      "input too) is read decompressed as it is read. A spreadsheet, zip archive, PDF,\n"
      "image, program or UTF-16 file is refused with one message saying what to do\n"
      "(export it as CSV, unpack it, convert it to UTF-8); exit status 1.\n"
      "\n"
      "Fields:\n";
  appendGroup(out, OptionGroup::fields);
  out += "\nResult:\n";
  appendGroup(out, OptionGroup::result);
  out += "\nAnalysis (these need, and without --format imply, --format=csv):\n";
  appendGroup(out, OptionGroup::analysis);
  out += "\nReading (every run with an option, whatever its format):\n";
  appendGroup(out, OptionGroup::reading);
  out += "\n";
  // This group has no heading, just the blank line before it.
  appendGroup(out, OptionGroup::other);
  out +=
      "\n"
      "Reading rules:\n"
      "                         five fields, no option    with an option\n"
      "  COLUMN, FREQUENCY      the number at the start   the whole text (no 1kHz)\n"
      "  field not a number     previous value (0 first)  error with the line number\n"
      "  short line             Column number error.      error with the line number\n"
      "  '#' line, names row    data lines                a comment, the column names\n"
      "  quotes around a field  part of the field         removed\n"
      "  header line            any key, then ':'         T:, C:, U: (and S:) only\n"
      "  line over 1499 chars   read in pieces            read whole\n"
      "  last line without LF   not read                  read\n"
      "  lone carriage return   a character               a line end\n"
      "  byte-order mark        part of the first line    ignored\n"
      "  separators             tab, comma, blank         the same, or the options'\n"
      "\n"
      "Environment: TAVELO_THREADS=N limits the threads a run uses (default: every\n"
      "hardware thread).\n"
      "\n"
      "Exit status: 0 when the run succeeded, 1 when a step failed, 2 for a command\n"
      "line that cannot be used (nothing is then read or written).\n";
  return out;
}

}  // namespace

std::string_view usageText() {
  // The static string lives until the program ends, which keeps the returned view valid for
  // callers that store it.
  static const std::string text = buildUsage();
  return text;
}

}  // namespace tavelo
