#include "output/spectrogram_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/default_unit.h"
#include "output/line_blocks.h"

namespace tavelo {
namespace {

// The shortest form of a double, sign and exponent included, has at most this many
// characters.
constexpr std::size_t kMaxShortest = 24;
// The longest row: four numbers, three separators and the line feed.
constexpr std::size_t kMaxRowLength = 4 * kMaxShortest + 4;

char* putNumber(char* out, double value) { return std::to_chars(out, out + kMaxShortest, value).ptr; }

// Decibels of a power, and of a magnitude.
double decibels(double value, bool power) { return power ? 10.0 * std::log10(value) : 20.0 * std::log10(value); }

// unit/sqrt(Hz), a compound unit in parentheses: (m/s^2)/sqrt(Hz).
std::string perRootHertz(std::string_view unit) {
  const bool compound =
      unit.find_first_of("/^* \t") != std::string_view::npos || unit.find("\xC2\xB7") != std::string_view::npos;
  std::string text;
  if (compound) text += '(';
  text += unit;
  if (compound) text += ')';
  return text + "/sqrt(Hz)";
}

std::string magnitudeUnit(Scaling scaling, std::string_view unit) {
  return scaling == Scaling::kDensity ? perRootHertz(unit) : std::string(unit);
}

void key(std::string& out, std::string_view name, std::string_view value) {
  out += "# ";
  out += name;
  out += ": ";
  out += value;
  out += '\n';
}

std::string countText(std::size_t value) { return std::to_string(value); }

// Everything the description says of the run, after the source's lines.
std::string runDescription(const SpectrogramLayout& layout) {
  std::string out;
  key(out, "sampling frequency [Hz]", shortestText(layout.samplingFrequency));
  key(out, "transform length", countText(layout.nfft));
  key(out, "method", "spectrogram");
  key(out, "mode", spectrogramModeName(layout.mode));
  key(out, "window", windowName(layout.window.kind));
  key(out, "window parameter", windowHasParameter(layout.window.kind) ? shortestText(layout.window.parameter) : "none");
  key(out, "detrend", detrendName(layout.detrend));
  key(out, "scaling", scalingName(layout.scaling));
  key(out, "segment length", countText(layout.segment));
  key(out, "overlap", countText(layout.overlap));
  key(out, "time step [s]", shortestText(layout.timeStep));
  key(out, "first time [s]", shortestText(segmentTime(layout, 0)));
  key(out, "frequencies per segment", countText(layout.bins()));
  key(out, "frequency resolution [Hz]", shortestText(layout.resolution));
  key(out, "equivalent noise bandwidth [Hz]", shortestText(layout.noiseBandwidth));
  return out;
}

std::string headingRow(const SpectrogramLayout& layout, const AnalysisSource& source, char separator) {
  const std::string unit = unitOrDefault(source.unit);
  std::string out = "time [s]";
  out += separator;
  out += "frequency [Hz]";
  out += separator;
  out += quotedHeading(spectrogramValueHeading(layout.mode, layout.scaling, unit), separator);
  out += separator;
  out += quotedHeading(spectrogramDecibelHeading(layout.mode, layout.scaling, unit), separator);
  out += '\n';
  return out;
}

std::string endLines(std::size_t segments, std::size_t samplesUsed) {
  std::string out;
  key(out, "segments", countText(segments));
  key(out, "samples used", countText(samplesUsed));
  return out;
}

}  // namespace

std::string spectrogramValueHeading(SpectrogramMode mode, Scaling scaling, std::string_view unit) {
  if (mode == SpectrogramMode::kPsd) return valueHeading(scaling, unit);
  return "magnitude [" + magnitudeUnit(scaling, unit) + "]";
}

std::string spectrogramDecibelHeading(SpectrogramMode mode, Scaling scaling, std::string_view unit) {
  if (mode == SpectrogramMode::kPsd) return decibelHeading(scaling, unit);
  return "magnitude_db [dB(" + magnitudeUnit(scaling, unit) + ")]";
}

SpectrogramWriter::SpectrogramWriter(const SpectrogramLayout& layout, AnalysisFormat format, TextSink sink)
    : layout_(layout),
      separator_(format == AnalysisFormat::kCsv ? ',' : '\t'),
      power_(layout.mode == SpectrogramMode::kPsd),
      sink_(std::move(sink)) {
  // Every segment repeats the same frequencies: their texts are made once.
  char text[kMaxShortest];
  frequencyEnds_.reserve(layout.bins());
  for (const double f : layout.frequencies) {
    frequencyTexts_.append(text, putNumber(text, f));
    frequencyEnds_.push_back(frequencyTexts_.size());
  }
}

bool SpectrogramWriter::writeHeader(const AnalysisSource& source) {
  if (failed_) return false;
  const std::string text =
      sourceDescription(source) + runDescription(layout_) + headingRow(layout_, source, separator_);
  failed_ = !sink_(text);
  return !failed_;
}

char* SpectrogramWriter::formatRows(char* out, std::size_t firstRow, std::size_t endRow,
                                    const SpectrogramBatch& batch) const {
  const std::size_t bins = layout_.bins();
  const char separator = separator_;
  std::size_t row = firstRow;
  while (row < endRow) {
    // The segment's time, once for its rows in this block.
    const std::size_t segment = row / bins;
    char time[kMaxShortest];
    const std::size_t timeLength =
        static_cast<std::size_t>(putNumber(time, segmentTime(layout_, batch.firstSegment + segment)) - time);
    const std::size_t segmentEnd = std::min(endRow, (segment + 1) * bins);
    const double* values = batch.values + segment * bins;
    for (; row < segmentEnd; ++row) {
      const std::size_t bin = row - segment * bins;
      std::memcpy(out, time, timeLength);
      out += timeLength;
      *out++ = separator;
      const std::size_t from = bin == 0 ? 0 : frequencyEnds_[bin - 1];
      std::memcpy(out, frequencyTexts_.data() + from, frequencyEnds_[bin] - from);
      out += frequencyEnds_[bin] - from;
      *out++ = separator;
      const double value = values[bin];
      out = putNumber(out, value);
      *out++ = separator;
      out = putNumber(out, decibels(value, power_));
      *out++ = '\n';
    }
  }
  return out;
}

bool SpectrogramWriter::writeBatch(const SpectrogramBatch& batch) {
  if (failed_) return false;
  const std::size_t rows = batch.count * layout_.bins();
  const auto format = [&](char* out, int first, int last) {
    return formatRows(out, static_cast<std::size_t>(first), static_cast<std::size_t>(last), batch);
  };
  failed_ = !writeLineBlocks(sink_, static_cast<int>(rows), kMaxRowLength, format);
  return !failed_;
}

bool SpectrogramWriter::writeEnd(std::size_t segments, std::size_t samplesUsed) {
  if (failed_) return false;
  failed_ = !sink_(endLines(segments, samplesUsed));
  return !failed_;
}

std::string formatSpectrogram(const AnalysisSource& source, const SpectrogramResult& result, AnalysisFormat format) {
  const SpectrogramLayout& layout = result.layout;
  const char separator = format == AnalysisFormat::kCsv ? ',' : '\t';
  const bool power = layout.mode == SpectrogramMode::kPsd;
  std::string out = sourceDescription(source) + runDescription(layout) + headingRow(layout, source, separator);
  const std::size_t bins = layout.bins();
  for (std::size_t s = 0; s < result.times.size(); ++s) {
    for (std::size_t k = 0; k < bins; ++k) {
      const double value = result.values[s * bins + k];
      out += shortestText(result.times[s]);
      out += separator;
      out += shortestText(layout.frequencies[k]);
      out += separator;
      out += shortestText(value);
      out += separator;
      out += shortestText(power ? 10.0 * std::log10(value) : 20.0 * std::log10(value));
      out += '\n';
    }
  }
  return out + endLines(result.times.size(), result.samplesUsed);
}

}  // namespace tavelo
