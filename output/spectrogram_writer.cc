#include "output/spectrogram_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/default_unit.h"
#include "base/parallel_for.h"

namespace tavelo {
namespace {

// The shortest form of a double, sign and exponent included, has at most this many
// characters.
constexpr std::size_t kMaxShortest = 24;
// The longest row: four numbers, three separators and the line feed.
constexpr std::size_t kMaxRowLength = 4 * kMaxShortest + 4;
// Rows per block of text that one thread formats: enough that a block is a large
// write, few enough that a batch spreads over the threads.
constexpr std::size_t kBlockRows = 4096;

char* putNumber(char* out, double value) { return std::to_chars(out, out + kMaxShortest, value).ptr; }

// Decibels of a power, and of a magnitude, over the reference (none when 0), as the
// difference of the logarithms.
double decibels(double value, bool power, double reference) {
  const double db = power ? 10.0 * std::log10(value) : 20.0 * std::log10(value);
  return reference > 0.0 ? db - 20.0 * std::log10(reference) : db;
}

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
std::string runDescription(const SpectrogramLayout& layout, const AnalysisSource& source) {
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
  if (source.weighting) key(out, "weighting", weightingName(*source.weighting));
  if (source.decibelReference > 0.0) {
    key(out, "dB reference", shortestText(source.decibelReference) + " " + unitOrDefault(source.unit));
  }
  return out;
}

std::string headingRow(const SpectrogramLayout& layout, const AnalysisSource& source, char separator) {
  const std::string unit = unitOrDefault(source.unit);
  std::string out = "time [s]";
  out += separator;
  out += "frequency [Hz]";
  out += separator;
  out += headingField(spectrogramValueHeading(layout.mode, layout.scaling, unit), separator);
  out += separator;
  out += headingField(spectrogramDecibelHeading(layout.mode, layout.scaling, unit, source.decibelReference), separator);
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

std::string spectrogramUnit(SpectrogramMode mode, Scaling scaling, std::string_view unit) {
  if (mode == SpectrogramMode::kMagnitude) return magnitudeUnit(scaling, unit);
  return scaling == Scaling::kDensity ? squaredUnit(unit) + "/Hz" : squaredUnit(unit);
}

std::string spectrogramValueHeading(SpectrogramMode mode, Scaling scaling, std::string_view unit) {
  if (mode == SpectrogramMode::kPsd) return valueHeading(scaling, unit);
  return "magnitude [" + magnitudeUnit(scaling, unit) + "]";
}

std::string spectrogramDecibelHeading(SpectrogramMode mode, Scaling scaling, std::string_view unit, double reference) {
  if (mode == SpectrogramMode::kPsd) return decibelHeading(scaling, unit, reference);
  if (reference > 0.0) {
    return "magnitude_db [" + decibelUnit(reference, unit, false) + (scaling == Scaling::kDensity ? "/sqrt(Hz)]" : "]");
  }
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
  reference_ = source.decibelReference;
  const std::string text =
      sourceDescription(source) + runDescription(layout_, source) + headingRow(layout_, source, separator_);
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
      out = putNumber(out, decibels(value, power_, reference_));
      *out++ = '\n';
    }
  }
  return out;
}

bool SpectrogramWriter::writeBatch(const SpectrogramBatch& batch) {
  if (failed_) return false;
  const std::size_t rows = batch.count * layout_.bins();
  const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
  // The blocks' buffers are made here, once, and kept for the batches that follow: the
  // text in flight is one batch's, allocated once.
  try {
    while (blocks_.size() < blocks) blocks_.push_back(std::make_unique<char[]>(kBlockRows * kMaxRowLength));
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return false;
  }
  ends_.assign(blocks_.size(), nullptr);
  // Whoever finishes the block that is next in the file writes it and every following
  // block already done, so the writing goes on while the other threads format.
  std::mutex mutex;
  std::size_t next = 0;
  bool writing = false;
  bool refused = false;
  parallelFor(static_cast<int>(blocks), [&](int block) {
    const auto b = static_cast<std::size_t>(block);
    const std::size_t first = b * kBlockRows;
    char* end = formatRows(blocks_[b].get(), first, std::min(rows, first + kBlockRows), batch);
    std::unique_lock<std::mutex> lock(mutex);
    ends_[b] = end;
    if (writing) return;
    writing = true;
    while (next < blocks && ends_[next] != nullptr) {
      const std::string_view text(blocks_[next].get(), static_cast<std::size_t>(ends_[next] - blocks_[next].get()));
      lock.unlock();
      const bool written = !refused && sink_(text);
      lock.lock();
      refused = refused || !written;
      ++next;
    }
    writing = false;
  });
  failed_ = refused;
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
  std::string out = sourceDescription(source) + runDescription(layout, source) + headingRow(layout, source, separator);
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
      const double db = power ? 10.0 * std::log10(value) : 20.0 * std::log10(value);
      out += shortestText(source.decibelReference > 0.0 ? db - 20.0 * std::log10(source.decibelReference) : db);
      out += '\n';
    }
  }
  return out + endLines(result.times.size(), result.samplesUsed);
}

}  // namespace tavelo
