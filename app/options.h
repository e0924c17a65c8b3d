#pragma once

// The command line as GNU tools read it: long options `--name=value` or `--name value`,
// the short ones -c, -f, -o and -h (`-cVALUE` or `-c VALUE`), options anywhere among the
// fields, and `--` ending them. The fields are INPUT OUTPUT COLUMN FREQUENCY X; the
// named fields -c/--column, -f/--frequency and -o/--output take the places of COLUMN,
// FREQUENCY and OUTPUT, and the positional fields fill the places left, in order.
//
// A command line without any option is the five-field command line: at most five fields,
// each argument one field (an empty argument an empty field), the numbers read from the
// start of their text, the fifth field selecting the batch run. An argument that starts
// with '-' and then a digit or a point is a number, not an option, and `-` alone is a
// field (standard input or output).
//
// With any option the run is in the analysis mode, whatever the layout it writes: numbers
// are read whole, the input is read by the analysis mode's rules, and a command line the
// run cannot use is refused here, before any file is touched. The options' names, values
// and defaults are those of the option table (app/option_table.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/channel_list.h"
#include "input/table_reader.h"
#include "output/channel_estimates.h"
#include "run/session.h"
#include "spectrum/detrend.h"
#include "spectrum/spectral_density.h"
#include "spectrum/spectrogram.h"
#include "spectrum/weighting.h"
#include "spectrum/window.h"

namespace tavelo {

enum class RunMode {
  window,          // the dialog, prefilled with the fields given
  legacyBatch,     // the five-field run without options
  analysisBatch,   // a batch run with options (any output format)
  help,            // print the usage text
  version,         // print the version
  mergeSummaries,  // join summary files into one
};

enum class OutputFormat { legacy, csv, tsv };

enum class PlotFormat { none, svg, png };

inline constexpr int kDefaultPeakCount = 10;
// The peaks of each summary row without --peaks=K.
inline constexpr int kDefaultSummaryPeaks = 5;
inline constexpr int kDefaultPlotWidth = 1200;
inline constexpr int kDefaultPlotHeight = 700;

struct Options {
  RunMode mode = RunMode::window;

  // The fields, as the session starts from them. fields.fieldCount counts the fields
  // given, positional and named, 0..5; a field not given is an empty path or a zero
  // number. fields.outputPath "-" is standard output; so is none in a csv or tsv run;
  // fields.column is 0 when the column is chosen by name, fields.frequency 0 when it
  // comes from a column. The legacy layout prints a single-precision frequency, so there
  // the frequency must be finite and above zero in single precision; the analysis formats
  // take the whole double range (frequencyHz), and fields.frequency is then only its
  // single-precision rounding (0 or infinite beyond the float range). An analysis run
  // without a frequency (frequencyHz 0) takes an audio file's own.
  RunFields fields;
  std::string columnName;  // -c NAME: the column whose name is NAME
  // -c with several channels (a list, a range, a repeated -c): the channels after the
  // first, which fields.column or columnName gives, in the order given; -c all: every
  // column but the time column, and no first channel.
  std::vector<ChannelChoice> moreChannels;
  bool allChannels = false;
  // --reference=COLUMN: the channel the others are compared with (never one of -c's).
  std::optional<ChannelChoice> reference;
  ChannelEstimates estimates;  // --estimate: what the analysis file holds

  // Whether the run reads more than one channel.
  bool severalChannels() const { return allChannels || !moreChannels.empty() || reference.has_value(); }
  double frequencyHz = 0.0;         // the frequency's text read in double precision
  int frequencyColumn = 0;          // -f from-column:N: the spacing of column N gives it
  std::string frequencyColumnName;  // -f from-column:NAME: the spacing of the column named NAME
  // -f from-preamble: the sample interval or rate the preamble states gives it.
  bool frequencyFromPreamble = false;

  // --calibration=X --unit=U: an audio file's samples as X U per full scale (0: full scale,
  // unit FS).
  double calibration = 0.0;
  std::string unit;

  // --output-dir=DIR FILE...: every positional field is an input file.
  std::string outputDir;
  std::vector<std::string> inputPaths;

  // --summary=FILE.csv|FILE.tsv: one row per input; empty: none. The peaks of a row are
  // --peaks=K's count, or kDefaultSummaryPeaks.
  std::string summaryPath;
  int summaryPeaks() const { return peaks > 0 ? peaks : kDefaultSummaryPeaks; }
  // --merge-summaries=MERGED PART...: the parts (every positional field) joined into
  // MERGED, in the mode mergeSummaries.
  std::string mergedSummary;
  std::vector<std::string> summaryParts;

  OutputFormat format = OutputFormat::legacy;
  bool formatGiven = false;  // --format was given, rather than implied by another option
  bool accurate = false;

  // The analysis computation. Without a segment length the periodogram of the whole
  // record; with one, Welch's method. The window's default follows (boxcar, hann).
  WindowSpec window;
  bool windowGiven = false;
  Detrend detrend = Detrend::kConstant;
  Scaling scaling = Scaling::kDensity;
  int segment = 0;             // 0: the whole record
  std::optional<int> overlap;  // unset: half the segment used (the record is shorter than a long one)
  Average average = Average::kMean;
  int nfft = 0;  // 0: the data's (or the segment's) length
  // --spectrogram: one spectrum per segment (segment 0: the spectrogram's own 256).
  bool spectrogram = false;
  SpectrogramMode spectrogramMode = SpectrogramMode::kPsd;

  // --bands=SET: the band file of 1/bands-octave bands; 0: none.
  int bands = 0;
  std::optional<Weighting> weighting;                  // unset: none asked for
  std::optional<std::pair<double, double>> bandRange;  // --band-range=F1:F2, hertz
  double dbReference = 0.0;                            // 0: none given (dB of the value itself)

  int peaks = 0;  // 0: no peak table; --peaks alone asks for kDefaultPeakCount
  std::string plotPath;
  PlotFormat plotFormat = PlotFormat::none;
  bool db = false;
  bool logFrequency = false;
  double dbRange = 100.0;  // the dB pictures' range below their largest value
  int plotWidth = kDefaultPlotWidth;
  int plotHeight = kDefaultPlotHeight;
  double plotScale = 1.0;  // the picture's fonts, lines and markers times their size

  // Reading rules of the analysis mode, for every run with an option.
  MissingRule missing = MissingRule::kError;
  bool decimalComma = false;
  std::string separators;  // empty: the format's own separators
  // --skip=N: the lines of the preamble above the names row; unset: found in the text.
  std::optional<std::size_t> skip;

  friend bool operator==(const Options&, const Options&) = default;
};

// Either the options or one message that names the argument at fault and points to
// --help. A refused command line ends the run with exit status 2 and touches no file.
struct OptionsResult {
  Options options;
  std::string error;

  bool ok() const { return error.empty(); }
};

// What the build can make, for the refusals that depend on it.
struct Capabilities {
  bool pngPictures = false;  // --plot=FILE.png (the build with the window)
};

// Reads the argument vector, the program's name excluded. Every command line that cannot
// be used is refused here: the run opens no file before this has accepted it.
OptionsResult parseOptions(std::span<const std::string_view> arguments, const Capabilities& capabilities);

// Whether any argument before a "--" is an option, so that the analysis mode's rules hold.
bool hasOptions(std::span<const std::string_view> arguments);

}  // namespace tavelo
