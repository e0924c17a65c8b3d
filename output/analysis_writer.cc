/*
 * Turns a spectral estimate into text: a block of "# key: value" lines, a names row, then rows of
 * frequency, value and decibels. writeAnalysis hands the description to the sink first and then
 * the rows in blocks, and formatAnalysis runs the same path into a string. The description is
 * built from pieces for the source and the estimate that are also open to other writers, as are
 * the unit and heading helpers. Numbers go through std::to_chars, so the text does not depend on
 * the locale. Nothing here keeps state between calls.
 */
#include "output/analysis_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/default_unit.h"
#include "output/line_blocks.h"

namespace tavelo {
namespace {

// The shortest form of a double, sign and exponent included, has at most kMaxShortest
// characters.
constexpr std::size_t kMaxShortest = 24;

// Returns the end of the text and writes no terminator, so out needs room for kMaxShortest
// characters. The longest case is a negative number of 17 digits with a three-digit exponent, as
// in -2.2250738585072014e-308: 24 characters. Infinities and NaN come out as words such as "-inf".
char* putNumber(char* out, double value) { return std::to_chars(out, out + kMaxShortest, value).ptr; }

void appendNumber(std::string& out, double value) {
  char buffer[kMaxShortest];
  out.append(buffer, putNumber(buffer, value));
}

// A 64-bit count has at most 20 digits, so the 24 characters always hold it and the result's error
// code needs no check.
void appendCount(std::string& out, std::size_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// A value of 0 gives -inf and a negative one NaN; both are written as they are.
double decibels(double value) { return 10.0 * std::log10(value); }

// The dB of a power over the reference squared, as the difference of the logarithms: a
// small reference squared does not underflow.
double decibels(double value, double reference) {
  // With a value of 4e-10 and a reference of 2e-05 both terms are about -93.98, which gives 0 dB.
  // A reference of 0 means none, and the value's own decibels are returned.
  return reference > 0.0 ? 10.0 * std::log10(value) - 20.0 * std::log10(reference) : decibels(value);
}

// A description text on one line.
std::string oneLine(std::string_view text) {
  std::string line(text);
  // Every CR and LF becomes a blank of its own, so the length stays the same and a CR LF pair
  // leaves two blanks.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line;
}

}  // namespace

std::string oneLineText(std::string_view text) { return oneLine(text); }

// The middle dot is two bytes in UTF-8 and is searched as a whole string. Among the single
// characters of find_first_of, its first byte would also match other signs that begin with 0xC2,
// such as the micro sign, and "µV" would be bracketed.
std::string squaredUnit(std::string_view unit) {
  // A quotient, a power or a product (by a blank, a tab, '*' or a middle dot) is squared
  // as a whole: (N m)^2, not N m^2.
  const bool compound =
      unit.find_first_of("/^* \t") != std::string_view::npos || unit.find("\xC2\xB7") != std::string_view::npos;
  std::string text;
  if (compound) text += '(';
  text += unit;
  if (compound) text += ')';
  text += "^2";
  return text;
}

namespace {

// Line breaks are replaced before the unit reaches any heading or key, because a break there would
// split the names row or a description line.
std::string unitOf(const AnalysisSource& source) { return unitOrDefault(oneLine(source.unit)); }

// A heading in the names row: quoted, its quotes doubled, when it holds the separator or
// a quote (a unit "N, m" from the file), so that the row keeps one name per column.
void appendHeading(std::string& out, std::string_view heading, char separator) {
  // Only the separator in use counts: a unit "N, m" makes the heading quoted in a csv file, but
  // leaves it plain in a tsv file.
  if (heading.find_first_of(std::string{separator, '"'}) == std::string_view::npos) {
    out += heading;
    return;
  }
  out += '"';
  for (const char c : heading) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void key(std::string& out, std::string_view name, std::string_view value) { appendKey(out, name, value); }

void keyNumber(std::string& out, std::string_view name, double value) { key(out, name, shortestText(value)); }

void keyCount(std::string& out, std::string_view name, std::size_t value) {
  std::string text;
  appendCount(text, value);
  key(out, name, text);
}

// The names row comes last, directly above the numbers, and its order has to match the order in
// which formatRows writes the columns.
std::string description(const AnalysisSource& source, const SpectralResult& r, char separator) {
  const std::string unit = unitOf(source);
  std::string out = describeAnalysis(source, r);
  out += "frequency [Hz]";
  out += separator;
  appendHeading(out, valueHeading(r.scaling, unit), separator);
  out += separator;
  appendHeading(out, decibelHeading(r.scaling, unit, source.decibelReference), separator);
  out += '\n';
  return out;
}

// The longest row: three numbers, two separators and the line feed.
constexpr std::size_t kMaxRowLength = 3 * kMaxShortest + 3;

// Formats the rows begin to end - 1 and returns the end of the text. The caller provides
// kMaxRowLength characters per row, 3 * 24 + 3 = 75. It reads the shared result and writes only to
// out, so different blocks can be formatted at the same time.
char* formatRows(const SpectralResult& r, double reference, std::size_t begin, std::size_t end, char separator,
                 char* out) {
  for (std::size_t k = begin; k < end; ++k) {
    out = putNumber(out, r.frequencies[k]);
    *out++ = separator;
    out = putNumber(out, r.values[k]);
    *out++ = separator;
    out = putNumber(out, decibels(r.values[k], reference));
    *out++ = '\n';
  }
  return out;
}

}  // namespace

// The order of the calls is the order of the lines in the file. The weighting and dB reference
// lines appear only when they are set, so their absence tells the reader that none was applied.
std::string describeAnalysis(const AnalysisSource& source, const SpectralResult& r) {
  const std::string unit = unitOf(source);
  std::string out;
  key(out, "tool", kAnalysisTool);
  key(out, "input", oneLine(source.inputPath));
  keyCount(out, "column", static_cast<std::size_t>(source.column));
  key(out, "column name", oneLine(source.columnName));
  key(out, "unit", unit);
  out += sourceDescription(source);
  out += estimateDescription(r);
  // Both sides of Parseval's relation are printed, so a reader can compare the integral of the
  // density with the mean square of the data it came from.
  key(out, "parseval [" + squaredUnit(unit) + "]",
      shortestText(r.parsevalIntegral) + " integral of the density vs " + shortestText(r.parsevalMeanSquare) +
          " mean square of the detrended windowed data");
  if (source.weighting) key(out, "weighting", weightingName(*source.weighting));
  if (source.decibelReference > 0.0) key(out, "dB reference", shortestText(source.decibelReference) + " " + unit);
  return out;
}

void appendKey(std::string& out, std::string_view name, std::string_view value) {
  out += "# ";
  out += name;
  out += ": ";
  out += value;
  out += '\n';
}

std::string sourceDescription(const AnalysisSource& source) {
  std::string out;
  key(out, "title", oneLine(source.title));
  if (source.preambleLines > 0) {
    std::string lines;
    appendCount(lines, source.preambleLines);
    key(out, "preamble", lines.append(source.preambleLines == 1 ? " line" : " lines"));
  }
  // A frequency of 0 stands for a preamble that states none, and then there is no line.
  if (source.preambleFrequency > 0.0) keyNumber(out, "preamble sampling frequency [Hz]", source.preambleFrequency);
  // Names and values are both put on one line: a break in either would start a line without the
  // leading "#", which would read as table data.
  for (const auto& [name, value] : source.input) key(out, oneLine(name), oneLine(value));
  return out;
}

// A periodogram has no averaging and some windows have no parameter. Those lines are still
// written, with "none", so the set of keys is the same for every estimate.
std::string estimateDescription(const SpectralResult& r) {
  std::string out;
  keyNumber(out, "sampling frequency [Hz]", r.samplingFrequency);
  keyCount(out, "samples used", r.samplesUsed);
  keyCount(out, "transform length", r.nfft);
  key(out, "method", r.welch ? "welch" : "periodogram");
  key(out, "window", windowName(r.window.kind));
  key(out, "window parameter", windowHasParameter(r.window.kind) ? shortestText(r.window.parameter) : "none");
  key(out, "detrend", detrendName(r.detrend));
  key(out, "scaling", scalingName(r.scaling));
  keyCount(out, "segment length", r.segmentLength);
  keyCount(out, "overlap", r.overlap);
  keyCount(out, "segments", r.segments);
  key(out, "averaging", r.welch ? averageName(r.average) : "none");
  keyNumber(out, "frequency resolution [Hz]", r.resolution);
  keyNumber(out, "equivalent noise bandwidth [Hz]", r.noiseBandwidth);
  return out;
}

std::string headingField(std::string_view heading, char separator) {
  std::string field;
  appendHeading(field, heading, separator);
  return field;
}

std::string shortestText(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

std::string valueHeading(Scaling scaling, std::string_view unit) {
  const std::string u = squaredUnit(unit);
  return scaling == Scaling::kDensity ? "psd [" + u + "/Hz]" : "power [" + u + "]";
}

// With a reference of 2e-05 and the unit Pa, a density is headed "psd_db [dB re (2e-05 Pa)^2/Hz]";
// without a reference it is "psd_db [dB(Pa^2/Hz)]". The test for a reference above 0 has to agree
// with the one in decibels, or the heading would not describe the numbers below it.
std::string decibelHeading(Scaling scaling, std::string_view unit, double reference) {
  const bool density = scaling == Scaling::kDensity;
  if (reference > 0.0) {
    return (density ? "psd_db [" : "power_db [") + decibelUnit(reference, unit, true) + (density ? "/Hz]" : "]");
  }
  const std::string u = squaredUnit(unit);
  return density ? "psd_db [dB(" + u + "/Hz)]" : "power_db [dB(" + u + ")]";
}

double powerDecibels(double power, double reference) { return decibels(power, reference); }

// A reference of 0 is written as 1, which matches the numbers: 20 log10(1) is 0, so decibels over
// 1 equal those of the value itself.
std::string decibelUnit(double reference, std::string_view unit, bool power) {
  const std::string quantity = shortestText(reference > 0.0 ? reference : 1.0) + " " + std::string(unit);
  return power ? "dB re (" + quantity + ")^2" : "dB re " + quantity;
}

bool writeAnalysis(const AnalysisSource& source, const SpectralResult& result, AnalysisFormat format,
                   const TextSink& sink) {
  const char separator = format == AnalysisFormat::kCsv ? ',' : '\t';
  // A sink that refuses the description ends the writing before any row is formatted.
  if (!sink(description(source, result, separator))) return false;
  // Blocks of rows are formatted over the threads and handed on in order while later ones
  // are being formatted (output/line_blocks.h).
  const std::size_t rows = std::min(result.frequencies.size(), result.values.size());
  // The row count is the shorter of the two vectors, so no block reads past the end of either one.
  const auto formatBlock = [&](char* out, int first, int last) {
    return formatRows(result, source.decibelReference, static_cast<std::size_t>(first), static_cast<std::size_t>(last),
                      separator, out);
  };
  return writeLineBlocks(sink, static_cast<int>(rows), kMaxRowLength, formatBlock);
}

std::string formatAnalysis(const AnalysisSource& source, const SpectralResult& result, AnalysisFormat format) {
  std::string text;
  // This sink accepts every piece, and as pieces arrive in order, appending them is enough.
  writeAnalysis(source, result, format, [&](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

// The table is always tab-separated, whatever the format of the analysis file, and without peaks
// it is the heading line alone.
std::string formatPeaks(const std::vector<Peak>& peaks, Scaling scaling, std::string_view unit, double reference) {
  const std::string u = unitOrDefault(unit);
  std::string out =
      "# frequency [Hz]\t" + valueHeading(scaling, u) + "\t" + decibelHeading(scaling, u, reference) + "\n";
  for (const Peak& peak : peaks) {
    appendNumber(out, peak.frequency);
    out += '\t';
    appendNumber(out, peak.value);
    out += '\t';
    appendNumber(out, decibels(peak.value, reference));
    out += '\n';
  }
  return out;
}

}  // namespace tavelo
