#include "run/spectrogram_steps.h"

#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "input/table_stream.h"
#include "input/text_source.h"
#include "output/output_file.h"
#include "output/spectrogram_writer.h"
#include "run/analysis_run.h"
#include "run/audio_input.h"
#include "run/streamed_reading.h"

namespace tavelo {
namespace {

// The size of each read of a streamed input: still read in parts on every thread, and
// with a small block the reading holds less beside the batch (over 2^26 lines, 28 to 42
// MiB at the peak against 42 to 61 MiB with 4 MiB, measured on a busy machine).
constexpr std::size_t kStreamBlock = std::size_t{2} << 20;
// The values of a batch of segments: about 4 MB of text in flight, enough rows to spread
// over the threads.
constexpr std::size_t kBatchValues = std::size_t{1} << 16;

// The file, the picture and the transform of one run. The header is written just before
// the samples that complete the first segment, when the reading has seen the names row
// and the first data lines.
class SpectrogramRun {
 public:
  SpectrogramRun(const AnalysisRequest& request, const SpectrogramOptions& options)
      : request_(request),
        stream_(
            options, [this](const SpectrogramBatch& batch) { return take(batch); }, kBatchValues),
        writer_(stream_.layout(), request.format,
                [this](std::string_view text) { return output_.write(text) == OutputFile::Status::ok; }) {
    if (request.spectrogram->picture) picture_ = request.spectrogram->picture(stream_.layout());
    // Each part of a batch is formatted and written on the thread that transformed it.
    if (writes()) {
      stream_.setPartSink([this](const SpectrogramBatch& part, std::size_t index, std::size_t parts) {
        writer_.writePart(part, index, parts);
      });
    }
  }

  StepResult open() {
    if (!writes()) return {};
    const std::string& path = request_.outputPath;
    return outputResult(path == "-" ? output_.openStandardOutput() : output_.open(path), path);
  }

  // Where the description of the input comes from once the first segment is complete.
  void describeFrom(std::function<AnalysisSource()> source) { source_ = std::move(source); }

  void push(const double* values, std::size_t count) {
    if (writes() && !headerWritten_ && pushed_ + count >= stream_.layout().segment) {
      headerWritten_ = true;
      try {
        // A header that could not be written fails the writer: every batch then stops.
        writer_.writeHeader(source_());
      } catch (const std::bad_alloc&) {
        noMemory_ = true;
        return;
      }
    }
    pushed_ += count;
    stream_.push(values, count);
  }

  // The last segments, the end of the file and the picture.
  StepResult finish() {
    const SpectrogramStream::Summary summary = stream_.finish();
    if (summary.noMemory || noMemory_) return StepResult(Failure::noMemory);
    if (summary.stopped) return StepResult(Failure::outputNotWritten, request_.outputPath);
    if (!summary.error.empty()) return StepResult::describedBy(summary.error);
    if (writes()) {
      if (!writer_.writeEnd(summary.segments, summary.samplesUsed)) {
        return StepResult(Failure::outputNotWritten, request_.outputPath);
      }
      if (StepResult failed = outputResult(output_.commit(), request_.outputPath); !failed.ok()) return failed;
    }
    return picture_ ? picture_->finish(source_()) : StepResult();
  }

 private:
  bool writes() const { return !request_.outputPath.empty(); }

  // The batch, its parts already written.
  bool take(const SpectrogramBatch& batch) {
    try {
      if (writes() && !writer_.endBatch()) return false;
      if (picture_) {
        const std::size_t bins = stream_.layout().bins();
        for (std::size_t i = 0; i < batch.count; ++i) {
          picture_->add(segmentTime(stream_.layout(), batch.firstSegment + i),
                        std::span<const double>(batch.values + i * bins, bins));
        }
      }
      return true;
    } catch (const std::bad_alloc&) {
      noMemory_ = true;
      return false;
    }
  }

  const AnalysisRequest& request_;
  OutputFile output_;
  SpectrogramStream stream_;
  SpectrogramWriter writer_;
  std::unique_ptr<SpectrogramPicture> picture_;
  std::function<AnalysisSource()> source_;
  std::size_t pushed_ = 0;
  bool headerWritten_ = false;
  bool noMemory_ = false;
};

SpectrogramOptions optionsAt(const AnalysisRequest& request, double frequency) {
  SpectrogramOptions options = request.spectrogram->options;
  options.samplingFrequency = frequency;
  return options;
}

// An input read whole (its frequency is its own), then streamed through the run.
StepResult wholeInput(const AnalysisRequest& request, AnalysisInput& input) {
  const SpectrogramOptions options = optionsAt(request, input.frequency);
  if (const auto refused = checkSpectrogram(options)) return StepResult::describedBy(*refused);
  std::optional<SpectrogramRun> run;
  run.emplace(request, options);
  if (StepResult refused = run->open(); !refused.ok()) return refused;
  run->describeFrom([&] { return analysisSource(request, input); });
  std::vector<double> samples = std::move(input.table.samples);
  run->push(samples.data(), samples.size());
  samples = {};
  return run->finish();
}

// A text with a given frequency: read in blocks, neither the text nor the column ever
// held whole.
StepResult streamedText(const AnalysisRequest& request, InputFile& opened) {
  if (!(request.frequency > 0.0) || !std::isfinite(request.frequency)) return frequencyFailure(request);
  const SpectrogramOptions options = optionsAt(request, request.frequency);
  if (const auto refused = checkSpectrogram(options)) return StepResult::describedBy(*refused);
  TextSource file;
  if (StepResult refused = openText(request.inputPath, opened, file); !refused.ok()) return refused;
  SpectrogramRun run(request, options);
  if (StepResult refused = run.open(); !refused.ok()) return refused;
  TableStream stream(request.reading);
  run.describeFrom([&] {
    AnalysisInput input;
    input.table = stream.table();
    input.table.samples.clear();
    input.frequency = request.frequency;
    return analysisSource(request, input);
  });
  std::vector<double> samples;
  const auto feed = [&] {
    stream.take(samples);
    run.push(samples.data(), samples.size());
    return true;
  };
  if (StepResult failed = readStreamed(file, request.inputPath, stream, kStreamBlock, feed); !failed.ok()) {
    return failed;
  }
  return run.finish();
}

}  // namespace

StepResult spectrogramSteps(const AnalysisRequest& request) {
  try {
    InputFile opened;
    AnalysisInput input;
    if (inputIsAudio(request.inputPath, opened)) {
      std::optional<SpectralResult> none;
      if (StepResult failed = readAudioInput(request, opened, input, none); !failed.ok()) return failed;
      return wholeInput(request, input);
    }
    if (request.calibration != 0.0) return calibratedTextFailure(request);
    // A regular file with a time column is read twice: for the frequency, then the
    // transform. A stream (opened) is read whole.
    if (request.reading.timeColumn.chosen() && !request.frequencyFromPreamble && !opened.isOpen()) {
      AnalysisRequest timed = request;
      if (StepResult failed = streamedColumnFrequency(request.inputPath, request.reading, timed.frequency);
          !failed.ok()) {
        return failed;
      }
      return streamedText(timed, opened);
    }
    if (request.reading.timeColumn.chosen() || request.frequencyFromPreamble) {
      if (StepResult failed = readTableInput(request, input, &opened); !failed.ok()) return failed;
      return wholeInput(request, input);
    }
    return streamedText(request, opened);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
}

}  // namespace tavelo
