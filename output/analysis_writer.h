#pragma once

// The analysis file: a self-describing table of a spectral estimate.
//
//   # key: value           lines that describe the run, enough to repeat it
//   frequency [Hz],psd [V^2/Hz],psd_db [dB(V^2/Hz)]
//   0,1.5e-05,-48.239087409443187
//   ...
//
// with V the unit of the data (from the file's header, "unit" without one), "power [V^2]"
// and "power_db [dB(V^2)]" for the spectrum scaling; a compound unit is bracketed, as in
// "psd [(m/s^2)^2/Hz]" and "psd [(N m)^2/Hz]", and a heading that holds the separator or
// a quote is quoted as CSV quotes a field ("psd [(N, m)^2/Hz]" in quotes). dB is 10 log10
// of the value, so a value of 0 reads -inf. One row per frequency from 0 to fs/2, comma
// (csv) or tab (tsv) separated, every number the shortest text that reads back to the
// same double, LF line ends. Texts of the description (path, names, title) lose any line
// breaks.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "spectrum/peaks.h"
#include "spectrum/spectral_density.h"
#include "spectrum/weighting.h"

namespace tavelo {

enum class AnalysisFormat { kCsv, kTsv };

// `# key: value` lines, in order.
using DescriptionLines = std::vector<std::pair<std::string, std::string>>;

// What the result was computed from.
struct AnalysisSource {
  std::string inputPath;
  int column = 1;          // counted from 1
  std::string columnName;  // empty when the file names no columns
  std::string unit;        // empty: "unit"
  std::string title;       // empty when the file has none
  // The lines of an instrument's preamble above the names row, and the sampling
  // frequency in hertz that it states (0: none).
  std::size_t preambleLines = 0;
  double preambleFrequency = 0.0;
  DescriptionLines input;  // more of the input, written after the title
  // The weighting applied to the density, described after the estimate; unset: none asked
  // for, and no line.
  std::optional<Weighting> weighting;
  // --db-reference: every dB is of the value over this reference X (a power over X^2),
  // headed "dB re (X unit)^2"; 0: of the value itself, headed "dB(unit^2)".
  double decibelReference = 0.0;
};

inline constexpr const char* kAnalysisTool = "Tavelo " TAVELO_VERSION;

// Receives the file's text piece after piece, in order; false stops the writing.
using TextSink = std::function<bool(std::string_view)>;

// Writes the whole file through sink; false when the sink refused a piece.
bool writeAnalysis(const AnalysisSource& source, const SpectralResult& result, AnalysisFormat format,
                   const TextSink& sink);
// The same as one string.
std::string formatAnalysis(const AnalysisSource& source, const SpectralResult& result, AnalysisFormat format);

// The `# key: value` lines that describe the source and the estimate (and its weighting
// and dB reference), without the names row.
std::string describeAnalysis(const AnalysisSource& source, const SpectralResult& result);

// The value columns' headings, e.g. "psd [V^2/Hz]" and "psd_db [dB(V^2/Hz)]", or with a
// dB reference X above 0, "psd_db [dB re (X V)^2/Hz]".
std::string valueHeading(Scaling scaling, std::string_view unit);
std::string decibelHeading(Scaling scaling, std::string_view unit, double reference = 0.0);

// The decibels of a power: 10 log10(power / reference^2), a reference of 0 taken as 1.
double powerDecibels(double power, double reference);
// "dB re (X unit)^2" for a power of `unit`^2, "dB re X unit" for a magnitude; X in its
// shortest text.
std::string decibelUnit(double reference, std::string_view unit, bool power);

// The peaks table: one "# frequency [Hz]<TAB>value heading<TAB>dB heading" line, then one
// line per peak, tab-separated: frequency, value, dB (of `reference` as the file's).
std::string formatPeaks(const std::vector<Peak>& peaks, Scaling scaling, std::string_view unit, double reference = 0.0);

// A heading of the names row as a field: quoted, its quotes doubled, when it holds the
// separator or a quote.
std::string headingField(std::string_view heading, char separator);

// unit^2, with a compound unit in parentheses: (m/s^2)^2, not m/s^2^2.
std::string squaredUnit(std::string_view unit);

// The shortest text that reads back to value.
std::string shortestText(double value);

// Pieces of the description, for a file of more than one channel:
// - a `# key: value` line;
void appendKey(std::string& out, std::string_view name, std::string_view value);
// - the input's title, its preamble and its own lines;
std::string sourceDescription(const AnalysisSource& source);
// - what was computed, from the sampling frequency to the noise bandwidth;
std::string estimateDescription(const SpectralResult& result);
// - a description text on one line.
std::string oneLineText(std::string_view text);

}  // namespace tavelo
