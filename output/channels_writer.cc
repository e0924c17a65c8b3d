/*
 * Writes one table for several channels: description lines, a names row, then a row per frequency
 * with the columns of the chosen estimates. layoutOf fixes the columns once, and both the headings
 * and the numbers follow that layout, so they cannot drift apart. Rows are formatted in blocks;
 * for each block the coherence and transfer functions are computed from the stored densities just
 * before the rows are written. Running out of memory is turned into a false result. The peaks
 * table is built separately from the spectra of the single channels.
 */
#include "output/channels_writer.h"

#include <charconv>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <span>

#include "base/default_unit.h"
#include "output/line_blocks.h"

namespace tavelo {
namespace {

// The shortest form of a double, sign and exponent included, has at most kMaxShortest
// characters.
constexpr std::size_t kMaxShortest = 24;

char* putNumber(char* out, double value) { return std::to_chars(out, out + kMaxShortest, value).ptr; }

// A unit that is a quotient, a power or a product, bracketed where it is multiplied or
// divided: (m/s^2)/N, not m/s^2/N.
bool compound(std::string_view unit) {
  return unit.find_first_of("/^* \t") != std::string_view::npos || unit.find("\xC2\xB7") != std::string_view::npos;
}

std::string bracketed(std::string_view unit) {
  if (!compound(unit)) return std::string(unit);
  std::string text;
  text.reserve(unit.size() + 2);
  text += '(';
  text += unit;
  text += ')';
  return text;
}

std::string unitOf(const ChannelSource& channel) { return unitOrDefault(oneLineText(channel.unit)); }

// The phase lies between -180 and 180 degrees and is not unwrapped from row to row: 1+1i gives 45,
// and -1-1i gives -135.
double degrees(std::complex<double> value) {
  return std::atan2(value.imag(), value.real()) * (180.0 / std::numbers::pi);
}

// What a column of the rows holds.
enum class Value {
  psd,
  psdDb,
  csdMagnitude,
  csdPhase,
  csdReal,
  csdImaginary,
  coherence,
  h1Magnitude,
  h1Db,
  h1Phase,
  h2Magnitude,
  h2Db,
  h2Phase,
};

// The channel is an index into the source's channels, counted from 0, and also into the result's
// psd and csd.
struct Column {
  Value value;
  std::size_t channel;
};

// The columns in the file's order, with their headings.
struct Layout {
  // Both vectors have the same length and order: headings[i] names columns[i]. The frequency
  // column is in neither; description and formatRows add it in front.
  std::vector<Column> columns;
  std::vector<std::string> headings;
};

// "NAME LABEL [UNIT]".
std::string heading(std::string_view name, std::string_view label, std::string_view unit) {
  std::string text;
  text.reserve(name.size() + label.size() + unit.size() + 4);
  text.append(name).append(" ").append(label).append(" [").append(unit).append("]");
  return text;
}

std::string inDecibels(std::string_view unit) {
  std::string text = "dB(";
  text.append(unit).append(")");
  return text;
}

// Columns are grouped by channel, not by estimate. With two channels, the first as reference and
// every estimate on, the first channel has 2 columns and the second 2 + 4 + 1 + 3 + 3 = 13, so a
// row has 16 numbers with the frequency.
Layout layoutOf(const ChannelsSource& source, Scaling scaling) {
  Layout layout;
  const bool density = scaling == Scaling::kDensity;
  const std::string_view perHz = density ? "/Hz" : "";
  // Columns and headings are added only through this function, which keeps the two vectors in
  // step.
  const auto add = [&](Value value, std::size_t channel, std::string text) {
    layout.columns.push_back({value, channel});
    layout.headings.push_back(std::move(text));
  };
  const ChannelEstimates& e = source.estimates;
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    const ChannelSource& channel = source.channels[c];
    const std::string label = oneLineText(channelLabel(channel));
    const std::string unit = unitOf(channel);
    if (e.psd) {
      const std::string power = squaredUnit(unit).append(perHz);
      add(Value::psd, c, heading(density ? "psd" : "power", label, power));
      add(Value::psdDb, c, heading(density ? "psd_db" : "power_db", label, inDecibels(power)));
    }
    // The reference is not compared with itself, and without a reference only the PSD columns
    // remain. This test also guards the access to the reference's unit below, which needs an index
    // within channels.
    if (!source.reference || c == *source.reference) continue;
    const std::string referenceUnit = unitOf(source.channels[*source.reference]);
    if (e.csd) {
      // The "/Hz" follows the finished product, so a reference in V and a channel in m/s^2 give
      // "V·(m/s^2)/Hz".
      const std::string cross = productUnit(referenceUnit, unit).append(perHz);
      add(Value::csdMagnitude, c, heading("csd_mag", label, cross));
      add(Value::csdPhase, c, heading("csd_phase", label, "deg"));
      add(Value::csdReal, c, heading("csd_re", label, cross));
      add(Value::csdImaginary, c, heading("csd_im", label, cross));
    }
    if (e.coherence) add(Value::coherence, c, heading("coherence", label, "1"));
    // A transfer function is a quotient of two densities, so the "per hertz" cancels and the unit
    // is that of the channel over that of the reference, for both scalings.
    const std::string ratio = quotientUnit(unit, referenceUnit);
    if (e.h1) {
      add(Value::h1Magnitude, c, heading("h1_mag", label, ratio));
      add(Value::h1Db, c, heading("h1_db", label, inDecibels(ratio)));
      add(Value::h1Phase, c, heading("h1_phase", label, "deg"));
    }
    if (e.h2) {
      add(Value::h2Magnitude, c, heading("h2_mag", label, ratio));
      add(Value::h2Db, c, heading("h2_db", label, inDecibels(ratio)));
      add(Value::h2Phase, c, heading("h2_phase", label, "deg"));
    }
  }
  return layout;
}

std::string channelLine(const ChannelSource& channel) {
  std::string text = "column " + std::to_string(channel.column);
  if (!channel.name.empty()) text += ", name " + oneLineText(channel.name);
  text += ", unit " + unitOf(channel);
  return text;
}

std::string description(const ChannelsSource& source, const ChannelsResult& result, const Layout& layout,
                        char separator) {
  const AnalysisSource& input = source.input;
  const SpectralResult& r = result.common;
  std::string out;
  appendKey(out, "tool", kAnalysisTool);
  appendKey(out, "input", oneLineText(input.inputPath));
  appendKey(out, "channels", std::to_string(source.channels.size()));
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    // Channels are numbered from 1 by their place in the list, which need not be their column in
    // the input: channel 1 may read "column 3, unit V".
    appendKey(out, "channel " + std::to_string(c + 1), channelLine(source.channels[c]));
  }
  appendKey(out, "reference", source.reference ? "channel " + std::to_string(*source.reference + 1) : "none");
  appendKey(out, "estimates", estimatesName(source.estimates));
  out += sourceDescription(input);
  out += estimateDescription(r);
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    // The Parseval vectors may be shorter than the list of channels; a channel without an entry is
    // written with 0.
    const double integral = c < result.parsevalIntegral.size() ? result.parsevalIntegral[c] : 0.0;
    const double meanSquare = c < result.parsevalMeanSquare.size() ? result.parsevalMeanSquare[c] : 0.0;
    appendKey(out,
              "parseval " + oneLineText(channelLabel(source.channels[c])) + " [" +
                  squaredUnit(unitOf(source.channels[c])) + "]",
              shortestText(integral) + " integral of the density vs " + shortestText(meanSquare) +
                  " mean square of the detrended windowed data");
  }
  out += "frequency [Hz]";
  // Headings contain labels and units from the input, so they pass through headingField, which
  // quotes those that would break the row.
  for (const std::string& heading : layout.headings) {
    out += separator;
    out += headingField(heading, separator);
  }
  out += '\n';
  return out;
}

// The estimates of one block of rows against the reference, per channel, from the
// estimate's own definitions.
struct BlockTerms {
  // The outer index is the channel, the inner one the row counted from the start of the block. A
  // vector stays empty for the reference and for estimates that were not chosen, and layoutOf
  // creates no column that would read it.
  std::vector<std::vector<double>> coherence;
  std::vector<std::vector<std::complex<double>>> h1, h2;
};

BlockTerms termsOf(const ChannelsSource& source, const ChannelsResult& result, std::size_t begin, std::size_t end) {
  BlockTerms terms;
  const std::size_t channels = source.channels.size();
  terms.coherence.resize(channels);
  terms.h1.resize(channels);
  terms.h2.resize(channels);
  if (!source.reference) return terms;
  const std::size_t x = *source.reference;
  // With a reference set, the PSD of every channel and the cross density of every other channel
  // must reach at least to end, even when the PSD columns are switched off, because the spans are
  // cut before the estimates are looked at.
  const std::span<const double> pxx = std::span<const double>(result.psd[x]).subspan(begin, end - begin);
  for (std::size_t c = 0; c < channels; ++c) {
    if (c == x) continue;
    const std::span<const double> pyy = std::span<const double>(result.psd[c]).subspan(begin, end - begin);
    const std::span<const std::complex<double>> pxy =
        std::span<const std::complex<double>>(result.csd[c]).subspan(begin, end - begin);
    if (source.estimates.coherence) terms.coherence[c] = coherence(pxx, pyy, pxy);
    if (source.estimates.h1) terms.h1[c] = transferH1(pxx, pxy);
    if (source.estimates.h2) terms.h2[c] = transferH2(pyy, pxy);
  }
  return terms;
}

double valueAt(const ChannelsResult& result, const BlockTerms& terms, const Column& column, std::size_t k,
               std::size_t begin) {
  const std::size_t c = column.channel;
  // Densities are stored for the whole file and read at k, but the terms cover one block only: in
  // a block that begins at row 1000, row 1004 is found at index 4.
  const std::size_t i = k - begin;
  switch (column.value) {
    case Value::psd: return result.psd[c][k];
    // A density is a power and takes 10 log10, while the transfer functions below are amplitude
    // ratios and take 20 log10: a magnitude of 10 reads 20 dB.
    case Value::psdDb: return 10.0 * std::log10(result.psd[c][k]);
    case Value::csdMagnitude: return std::abs(result.csd[c][k]);
    case Value::csdPhase: return degrees(result.csd[c][k]);
    case Value::csdReal: return result.csd[c][k].real();
    case Value::csdImaginary: return result.csd[c][k].imag();
    case Value::coherence: return terms.coherence[c][i];
    case Value::h1Magnitude: return std::abs(terms.h1[c][i]);
    case Value::h1Db: return 20.0 * std::log10(std::abs(terms.h1[c][i]));
    case Value::h1Phase: return degrees(terms.h1[c][i]);
    case Value::h2Magnitude: return std::abs(terms.h2[c][i]);
    case Value::h2Db: return 20.0 * std::log10(std::abs(terms.h2[c][i]));
    case Value::h2Phase: return degrees(terms.h2[c][i]);
  }
  // Every enumerator returns in the switch, so this line only gives the function a value on all
  // paths.
  return 0.0;
}

char* formatRows(const ChannelsSource& source, const ChannelsResult& result, const Layout& layout, std::size_t begin,
                 std::size_t end, char separator, char* out) {
  // The terms are computed once per block and before the first character is written. Memory is
  // needed in this step, and the loop below only writes to out.
  const BlockTerms terms = termsOf(source, result, begin, end);
  for (std::size_t k = begin; k < end; ++k) {
    out = putNumber(out, result.common.frequencies[k]);
    for (const Column& column : layout.columns) {
      *out++ = separator;
      out = putNumber(out, valueAt(result, terms, column, k, begin));
    }
    *out++ = '\n';
  }
  return out;
}

}  // namespace

// The same label appears in the headings, the Parseval lines and the peaks table. A channel
// without a name in column 3 is called "column 3".
std::string channelLabel(const ChannelSource& channel) {
  return channel.name.empty() ? "column " + std::to_string(channel.column) : channel.name;
}

// Each factor is bracketed on its own, which keeps a compound one together: "V" and "m/s^2" give
// "V·(m/s^2)".
std::string productUnit(std::string_view a, std::string_view b) { return bracketed(a) + "\xC2\xB7" + bracketed(b); }

std::string quotientUnit(std::string_view a, std::string_view b) { return bracketed(a) + "/" + bracketed(b); }

bool writeChannelsAnalysis(const ChannelsSource& source, const ChannelsResult& result, AnalysisFormat format,
                           const TextSink& sink) {
  const char separator = format == AnalysisFormat::kCsv ? ',' : '\t';
  // Stays true unless a block runs out of memory. The flag is needed because a block function can
  // only return the end of its text, not a failure.
  bool formatted = true;
  try {
    const Layout layout = layoutOf(source, result.common.scaling);
    if (!sink(description(source, result, layout, separator))) return false;
    const std::size_t rows = result.common.frequencies.size();
    // Each number takes at most kMaxShortest characters and is followed by one separator or the
    // line feed. The extra 1 is the frequency: two columns give (2 + 1) * 25 = 75 characters.
    const std::size_t rowLength = (layout.columns.size() + 1) * (kMaxShortest + 1);
    // A block that cannot have its memory is not written: the file is then refused.
    const auto formatBlock = [&](char* out, int first, int last) {
      try {
        return formatRows(source, result, layout, static_cast<std::size_t>(first), static_cast<std::size_t>(last),
                          separator, out);
      } catch (const std::bad_alloc&) {
        // formatRows got its own copy of out, so out is still the start of the block here and the
        // block comes back empty.
        formatted = false;
        return out;
      }
    };
    // The operands are evaluated from left to right, so formatted is read only after
    // writeLineBlocks has returned.
    return writeLineBlocks(sink, static_cast<int>(rows), rowLength, formatBlock) && formatted;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string formatChannelsAnalysis(const ChannelsSource& source, const ChannelsResult& result, AnalysisFormat format) {
  std::string text;
  writeChannelsAnalysis(source, result, format, [&](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

// Each channel gets its own heading line, since units can differ, and its label is repeated in
// every row so that rows can be told apart by channel. The decibels are of the value itself,
// without a reference, in the heading as well as in the numbers.
std::string formatChannelPeaks(const ChannelsSource& source, const ChannelsResult& result, std::size_t count) {
  std::string out;
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    const std::string label = oneLineText(channelLabel(source.channels[c]));
    const std::string unit = unitOf(source.channels[c]);
    const Scaling scaling = result.common.scaling;
    out += "# channel\tfrequency [Hz]\t" + valueHeading(scaling, unit) + "\t" + decibelHeading(scaling, unit) + "\n";
    for (const Peak& peak : findPeaks(channelSpectrum(result, c), count)) {
      out += label;
      out += '\t';
      out += shortestText(peak.frequency);
      out += '\t';
      out += shortestText(peak.value);
      out += '\t';
      out += shortestText(10.0 * std::log10(peak.value));
      out += '\n';
    }
  }
  return out;
}

}  // namespace tavelo
