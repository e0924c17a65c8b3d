#pragma once

// Every option of the command line in one table: its names, the value it takes, its
// default and its help text. The parser reads its names and value kinds from here,
// `tavelo --help` prints its lines from here, and a test holds the manual page and
// README's option table to it.

#include <span>
#include <string_view>

namespace tavelo {

enum class OptionId {
  help,
  version,
  column,
  frequency,
  output,
  format,
  accurate,
  peaks,
  plot,
  db,
  logFrequency,
  plotSize,
  plotScale,
  outputDir,
  summary,
  mergeSummaries,
  window,
  detrend,
  scaling,
  segment,
  overlap,
  average,
  nfft,
  spectrogram,
  mode,
  dbRange,
  bands,
  weighting,
  bandRange,
  dbReference,
  reference,
  estimate,
  missing,
  decimalComma,
  separator,
  skip,
  calibration,
  unit,
};

enum class OptionValue {
  none,      // a flag
  required,  // --name=VALUE or --name VALUE (-cVALUE or -c VALUE)
  optional,  // --name alone, or --name=VALUE; never the next argument
};

// The --help section an option is listed in.
enum class OptionGroup { fields, result, analysis, reading, other };

struct OptionSpec {
  OptionId id;
  std::string_view name;  // the long name, without "--"
  char shortName;         // 0: none
  OptionValue value;
  std::string_view placeholder;   // the value as --help shows it ("N|NAME"); empty for a flag
  std::string_view defaultValue;  // the default as every document states it; empty: none stated
  OptionGroup group;
  std::string_view help;  // one paragraph, wrapped where it is shown
};

// The options in the order --help lists them.
std::span<const OptionSpec> optionTable();

// The option of that long name (without "--") or short letter, or nullptr.
const OptionSpec* findLongOption(std::string_view name);
const OptionSpec* findShortOption(char letter);

// The option of that id (every id has one).
const OptionSpec& optionSpec(OptionId id);

}  // namespace tavelo
