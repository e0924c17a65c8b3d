#pragma once

// The command line as GNU tools read it: long options `--name=value` or `--name value`,
// the short ones -c, -f, -o and -h (`-cVALUE` or `-c VALUE`), options anywhere among the
// fields, and `--` ending them. The fields are INPUT OUTPUT COLUMN FREQUENCY X as before;
// the named fields -c/--column, -f/--frequency and -o/--output take the places of COLUMN,
// FREQUENCY and OUTPUT, and the positional fields fill the places left, in order.
//
// A command line without any option reads exactly as it always has: at most five fields,
// each argument one field (an empty argument an empty field), the numbers read from the
// start of their text, the fifth field selecting the batch run. An argument that starts
// with '-' and then a digit or a point is a number, not an option, and `-` alone is a
// field (standard input or output).
//
// With any option the run is in the analysis mode: numbers are read whole, and a value
// the run cannot use is refused here, before any file is touched.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/table_reader.h"
#include "run/session.h"
#include "spectrum/detrend.h"
#include "spectrum/spectral_density.h"
#include "spectrum/window.h"

namespace tavelo {

enum class RunMode {
  window,         // the dialog, prefilled with the fields given
  legacyBatch,    // the five-field run without options
  analysisBatch,  // a batch run with options (any output format)
  help,           // print the usage text
  version,        // print the version
};

enum class OutputFormat { legacy, csv, tsv };

enum class PlotFormat { none, svg, png };

inline constexpr int kDefaultPeakCount = 10;
inline constexpr int kDefaultPlotWidth = 1200;
inline constexpr int kDefaultPlotHeight = 700;

struct Options {
  RunMode mode = RunMode::window;

  // The fields, as the session starts from them. fields.fieldCount counts the fields
  // given, positional and named, 0..5; a field not given is an empty path or a zero
  // number. fields.outputPath "-" is standard output; so is none in a csv or tsv run;
  // fields.column is 0 when the column is chosen by name, fields.frequency 0 when it
  // comes from a column.
  RunFields fields;
  std::string columnName;    // -c NAME: the column whose name is NAME
  double frequencyHz = 0.0;  // the frequency's text read in double precision, for the analysis file
  int frequencyColumn = 0;   // -f from-column:N: the spacing of column N gives it

  // --output-dir=DIR FILE...: every positional field is an input file.
  std::string outputDir;
  std::vector<std::string> inputPaths;

  OutputFormat format = OutputFormat::legacy;
  bool formatGiven = false;  // --format was given, rather than implied by another option
  bool accurate = false;

  // The analysis computation. Without a segment length the periodogram of the whole
  // record; with one, Welch's method. The window's default follows (boxcar, hann).
  WindowSpec window;
  bool windowGiven = false;
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  int segment = 0;  // 0: the whole record
  int overlap = 0;  // segment / 2 unless given
  Average average = Average::kMean;
  int nfft = 0;  // 0: the data's (or the segment's) length

  int peaks = 0;  // 0: no peak table; --peaks alone asks for kDefaultPeakCount
  std::string plotPath;
  PlotFormat plotFormat = PlotFormat::none;
  bool db = false;
  bool logFrequency = false;
  int plotWidth = kDefaultPlotWidth;
  int plotHeight = kDefaultPlotHeight;

  // Reading rules of the analysis mode.
  MissingRule missing = MissingRule::kError;
  bool decimalComma = false;
  std::string separators;  // empty: the format's own separators

  friend bool operator==(const Options&, const Options&) = default;
};

// Either the options or one message that names the argument at fault and points to
// --help. A refused command line ends the run with exit status 2 and touches no file.
struct OptionsResult {
  Options options;
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads the argument vector, the program's name excluded.
OptionsResult parseOptions(std::span<const std::string_view> arguments);

// Whether any argument before a "--" is an option, so that the analysis mode's rules hold.
bool hasOptions(std::span<const std::string_view> arguments);

// The first option that asks for more than the legacy file layout (from the legacy
// transform or with --accurate), as a message names it, or an empty text: for a program
// that writes that layout alone.
std::string firstOptionBeyondLegacyLayout(const Options& options);

}  // namespace tavelo
