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

// What every analysis file says of its source first: the tool, the input, the column, its
// name and unit, then the title, the preamble and the input's own lines.
std::string sourceLines(const AnalysisSource& source) {
  std::string out;
  key(out, "tool", kAnalysisTool);
  key(out, "input", oneLineText(source.inputPath));
  key(out, "column", countText(static_cast<std::size_t>(source.column)));
  key(out, "column name", oneLineText(source.columnName));
  key(out, "unit", unitOrDefault(oneLineText(source.unit)));
  return out + sourceDescription(source);
}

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
      sourceLines(source) + runDescription(layout_, source) + headingRow(layout_, source, separator_);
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

void SpectrogramWriter::writePart(const SpectrogramBatch& part, std::size_t index, std::size_t parts) {
  const std::size_t rows = part.count * layout_.bins();
  char* buffer = nullptr;
  {
    // Each part's buffer is made at its first use and kept for the batches that follow:
    // the text in flight is one batch's. A buffer is only ever used by its own part.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    try {
      if (blocks_.size() < parts) {
        blocks_.resize(parts);
        capacities_.resize(parts, 0);
        ends_.resize(parts, nullptr);
      }
      if (capacities_[index] < rows * kMaxRowLength) {
        blocks_[index] = std::make_unique<char[]>(rows * kMaxRowLength);
        capacities_[index] = rows * kMaxRowLength;
      }
    } catch (const std::bad_alloc&) {
      failed_ = true;
      return;
    }
    buffer = blocks_[index].get();
  }
  char* end = formatRows(buffer, 0, rows, part);
  // Whoever finishes the part that is next in the file writes it and every following
  // part already done, so the writing goes on while the other threads work.
  std::unique_lock<std::mutex> lock(mutex_);
  ends_[index] = end;
  if (writing_) return;
  writing_ = true;
  while (next_ < parts && ends_[next_] != nullptr) {
    const std::string_view text(blocks_[next_].get(), static_cast<std::size_t>(ends_[next_] - blocks_[next_].get()));
    const bool skip = failed_;
    lock.unlock();
    const bool written = skip || sink_(text);
    lock.lock();
    if (!written) failed_ = true;
    ++next_;
  }
  writing_ = false;
}

bool SpectrogramWriter::endBatch() {
  std::fill(ends_.begin(), ends_.end(), nullptr);
  next_ = 0;
  return !failed_;
}

bool SpectrogramWriter::writeBatch(const SpectrogramBatch& batch) {
  if (failed_) return false;
  const std::size_t bins = layout_.bins();
  const std::size_t perPart = std::max<std::size_t>(1, kBlockRows / bins);
  const std::size_t parts = (batch.count + perPart - 1) / perPart;
  parallelFor(static_cast<int>(parts), [&](int p) {
    const std::size_t first = static_cast<std::size_t>(p) * perPart;
    const std::size_t count = std::min(batch.count, first + perPart) - first;
    writePart(SpectrogramBatch{batch.firstSegment + first, count, batch.values + first * bins},
              static_cast<std::size_t>(p), parts);
  });
  return endBatch();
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
  std::string out = sourceLines(source) + runDescription(layout, source) + headingRow(layout, source, separator);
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
