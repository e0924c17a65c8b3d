#include "run/channel_steps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "input/audio_file.h"
#include "input/column_name.h"
#include "input/table_stream.h"
#include "input/text_source.h"
#include "output/analysis_writer.h"
#include "output/output_file.h"
#include "run/audio_input.h"
#include "run/streamed_reading.h"
#include "spectrum/cross_spectral.h"

namespace tavelo {
namespace {

// The size of each read of a streamed input: twice the one-channel stream's, as a line
// of several channels is longer and every block's values wait for the estimate; the
// peak memory of eight channels stays near 70 MiB.
constexpr std::size_t kStreamBlock = std::size_t{8} << 20;

// What the steps hand on to each other.
struct ChannelsState {
  Table table;  // without its values once they are estimated
  double frequency = 0.0;
  DescriptionLines description;
  // The table's channels (0 the first, as channelSamples counts them) in the result's
  // order: the reference first when there is one.
  std::vector<std::size_t> order;
  bool hasReference = false;
  std::optional<ChannelsResult> result;
};

// The reading: the channels, and the reference read after them unless every column is
// read anyway.
TableOptions readingOf(const AnalysisRequest& request) {
  TableOptions reading = request.reading;
  if (request.reference && !reading.allColumns) reading.moreColumns.push_back(*request.reference);
  return reading;
}

std::string referenceText(const ColumnChoice& reference) {
  return reference.name.empty() ? std::to_string(reference.number) : reference.name;
}

// The reference's place among the table's channels: the last one read, or, when every
// column is read, the column it names.
StepResult findReference(const AnalysisRequest& request, const Table& table, std::size_t& index) {
  const std::vector<int> columns = channelColumns(table);
  if (!request.reading.allColumns) {
    index = columns.size() - 1;
    return {};
  }
  const ColumnChoice& reference = *request.reference;
  int column = reference.number;
  if (!reference.name.empty()) {
    const ColumnLookup lookup = resolveColumn(table.names, reference.name);
    if (!lookup.error.empty()) return StepResult::describedBy("--reference: " + lookup.error);
    column = lookup.column;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == column) {
      index = i;
      return {};
    }
  }
  return StepResult::describedBy("--reference=" + referenceText(reference) + ": column " + std::to_string(column) +
                                 " is not one of the " + std::to_string(columns.size()) +
                                 " channels that -c all reads");
}

// The result's order of the table's channels, and a refusal of their count.
StepResult orderChannels(const AnalysisRequest& request, const Table& table, ChannelsState& state) {
  const std::size_t count = table.channelCount();
  state.order.clear();
  state.hasReference = request.reference.has_value();
  if (!state.hasReference) {
    for (std::size_t i = 0; i < count; ++i) state.order.push_back(i);
  } else {
    std::size_t reference = 0;
    if (StepResult failed = findReference(request, table, reference); !failed.ok()) return failed;
    state.order.push_back(reference);
    for (std::size_t i = 0; i < count; ++i) {
      if (i != reference) state.order.push_back(i);
    }
  }
  const std::optional<std::size_t> reference = state.hasReference ? std::optional<std::size_t>(0) : std::nullopt;
  if (const std::optional<std::string> refused = checkChannels(state.order.size(), reference)) {
    return StepResult::describedBy(*refused);
  }
  return {};
}

StepResult estimateFailure(const ChannelsOutcome& outcome) {
  return outcome.noMemory ? StepResult(Failure::noMemory) : StepResult::describedBy(outcome.error);
}

std::optional<std::size_t> referenceOf(const ChannelsState& state) {
  return state.hasReference ? std::optional<std::size_t>(0) : std::nullopt;
}

// Welch's estimates of a long record, read in blocks and fed to the estimate as they are
// read, as the one-channel run streams. The channels are known once the names row or the
// first data line is read, so the estimate starts with the first values.
StepResult streamChannels(const AnalysisRequest& request, ChannelsState& state, InputFile& opened) {
  TextSource file;
  if (StepResult refused = openText(request.inputPath, opened, file); !refused.ok()) return refused;
  SpectralOptions options = request.spectral;
  options.samplingFrequency = request.frequency;
  const bool frequencyOk = request.frequency > 0.0 && std::isfinite(request.frequency);
  // Options the estimate refuses are reported after the reading, as the whole-input path
  // reports them; the text is still read for its own failures.
  const std::optional<std::string> refused = ChannelsWelchStream::check(options);
  TableStream stream(readingOf(request));
  std::unique_ptr<ChannelsWelchStream> welch;
  std::optional<StepResult> ordered;  // set once the channels are known
  bool noMemory = false;
  std::vector<const double*> channels;
  const auto start = [&] {
    ordered = orderChannels(request, stream.table(), state);
    if (!ordered->ok() || refused) return;
    try {
      welch = std::make_unique<ChannelsWelchStream>(options, state.order.size(), referenceOf(state));
      channels.resize(state.order.size());
    } catch (const std::bad_alloc&) {
      noMemory = true;
    }
  };
  const auto push = [&] {
    const TableStream::Taken* taken = nullptr;
    try {
      taken = &stream.takeViews();
    } catch (const std::bad_alloc&) {
      noMemory = true;
      return;
    }
    if (taken->first.empty()) return;
    if (!ordered) start();
    if (!welch) return;
    for (std::size_t i = 0; i < state.order.size(); ++i) {
      const std::size_t c = state.order[i];
      channels[i] = c == 0 ? taken->first.data() : taken->more[c - 1].data();
    }
    welch->push(channels, taken->first.size());
  };
  const auto feed = [&] {
    push();
    return !noMemory;
  };
  // A failed read or cut data is no end of the text: the whole-input path fails alike.
  if (StepResult failed = readStreamed(file, request.inputPath, stream, kStreamBlock, feed); !failed.ok()) {
    return failed;
  }
  if (!frequencyOk) return frequencyFailure(request);
  if (!ordered) start();
  if (noMemory) return StepResult(Failure::noMemory);
  if (!ordered->ok()) return *ordered;
  if (refused) return StepResult::describedBy(*refused);
  state.table = stream.table();
  state.table.samples.clear();
  state.table.moreSamples.clear();
  state.frequency = request.frequency;
  ChannelsOutcome outcome = welch->finish();
  if (!outcome.result) return estimateFailure(outcome);
  state.result = std::move(*outcome.result);
  return {};
}

// The whole input, then the estimates of its channels.
StepResult readAndEstimate(const AnalysisRequest& request, ChannelsState& state, InputFile& opened) {
  AnalysisRequest whole = request;
  whole.reading = readingOf(request);
  AnalysisInput input;
  if (StepResult failed = readTableInput(whole, input, &opened); !failed.ok()) return failed;
  if (StepResult failed = orderChannels(request, input.table, state); !failed.ok()) return failed;
  std::vector<std::span<const double>> channels;
  for (const std::size_t c : state.order) channels.push_back(channelSamples(input.table, c));
  SpectralOptions options = request.spectral;
  options.samplingFrequency = input.frequency;
  const std::optional<std::size_t> reference = referenceOf(state);
  ChannelsOutcome outcome =
      request.welch ? channelsWelch(channels, reference, options) : channelsPeriodogram(channels, reference, options);
  if (!outcome.result) return estimateFailure(outcome);
  state.result = std::move(*outcome.result);
  state.table = std::move(input.table);
  state.table.samples = {};
  state.table.moreSamples = {};
  state.frequency = input.frequency;
  state.description = std::move(input.description);
  return {};
}

// Frames of an audio file read at a time.
constexpr std::size_t kAudioFrames = std::size_t{1} << 16;

std::string audioChannelName(int channel) { return "ch" + std::to_string(channel); }

// The audio file's channels (counted from 1) that the reading chooses, in its order: by
// number or by the names ch1...chN; every one with allColumns.
StepResult audioChannels(const AnalysisRequest& request, const TableOptions& reading, int count,
                         std::vector<int>& channels) {
  const std::string& path = request.inputPath;
  const std::string has = std::to_string(count) + (count == 1 ? " channel" : " channels");
  if (reading.allColumns) {
    for (int c = 1; c <= count; ++c) channels.push_back(c);
    return {};
  }
  std::vector<ColumnChoice> chosen = {reading.column};
  chosen.insert(chosen.end(), reading.moreColumns.begin(), reading.moreColumns.end());
  for (const ColumnChoice& choice : chosen) {
    int channel = 0;
    if (!choice.name.empty()) {
      for (int c = 1; c <= count; ++c) {
        if (choice.name == audioChannelName(c)) channel = c;
      }
      if (channel == 0) {
        return StepResult::describedBy(path + ": no channel named \"" + choice.name + "\"; the audio file has " + has +
                                       ", ch1 to " + audioChannelName(count));
      }
    } else if (choice.number < 1 || choice.number > count) {
      return StepResult::describedBy(path + ": column " + std::to_string(choice.number) +
                                     " is beyond the audio file's " + has);
    } else {
      channel = choice.number;
    }
    if (std::find(channels.begin(), channels.end(), channel) != channels.end()) {
      return StepResult::describedBy("column " + std::to_string(channel) + " (" + audioChannelName(channel) +
                                     ") is chosen twice");
    }
    channels.push_back(channel);
  }
  return {};
}

// Several channels of an audio file, read in one pass over its frames: its channels are
// the columns 1..N named ch1...chN, its frequency its own, its samples full scale 1 (unit
// FS) or the calibration's, as the one-channel reading (run/audio_input.h) takes them,
// with the same messages. Welch's estimate is fed block by block.
StepResult readAudioChannels(const AnalysisRequest& request, InputFile& file, ChannelsState& state) {
  const std::string& path = request.inputPath;
  AudioFile audio;
  if (StepResult refused = openAudio(request, file, audio); !refused.ok()) return refused;
  const AudioFormat& format = audio.format();
  std::vector<int> channels;
  if (StepResult refused = audioChannels(request, readingOf(request), format.channels, channels); !refused.ok()) {
    return refused;
  }
  const double scale = request.calibration != 0.0 ? request.calibration : 1.0;
  const std::string unit = request.calibration != 0.0 ? request.unit : std::string("FS");
  Table& table = state.table;
  for (int c = 1; c <= format.channels; ++c) {
    table.names.push_back(audioChannelName(c));
    table.units.push_back(unit);
  }
  table.column = channels.front();
  table.moreColumns.assign(channels.begin() + 1, channels.end());
  state.frequency = format.sampleRate;
  state.description = {
      {"input format", format.format},
      {"input subtype", format.subtype},
      {"input channels", std::to_string(format.channels)},
      {"input duration [s]", shortestText(static_cast<double>(format.frames) / format.sampleRate)},
      {"full scale", shortestText(scale) + " " + unit},
  };
  if (StepResult failed = orderChannels(request, table, state); !failed.ok()) return failed;

  SpectralOptions options = request.spectral;
  options.samplingFrequency = format.sampleRate;
  const std::size_t count = state.order.size();
  std::vector<int> reads;  // the file's channels, counted from 0, in the result's order
  for (const std::size_t c : state.order) reads.push_back(channels[c] - 1);
  std::optional<std::string> refused;
  std::unique_ptr<ChannelsWelchStream> welch;
  std::vector<std::vector<double>> blocks(count);
  std::vector<std::vector<double>> whole(request.welch ? 0 : count);
  std::vector<double*> outs(count);
  try {
    if (request.welch) {
      refused = ChannelsWelchStream::check(options);
      if (!refused) welch = std::make_unique<ChannelsWelchStream>(options, count, referenceOf(state));
    }
    for (std::size_t i = 0; i < count; ++i) {
      blocks[i].resize(kAudioFrames);
      outs[i] = blocks[i].data();
    }
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  std::vector<const double*> pushed(outs.begin(), outs.end());
  std::size_t total = 0;
  try {
    for (;;) {
      const std::size_t got = audio.read(reads, outs, kAudioFrames);
      for (std::size_t i = 0; i < count && scale != 1.0; ++i) {
        for (std::size_t k = 0; k < got; ++k) blocks[i][k] *= scale;
      }
      if (welch) welch->push(pushed, got);
      for (std::size_t i = 0; i < whole.size(); ++i) whole[i].insert(whole[i].end(), outs[i], outs[i] + got);
      total += got;
      if (got < kAudioFrames) break;
    }
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  } catch (const std::length_error&) {
    return StepResult(Failure::noMemory);
  }
  if (StepResult failed = audioReadEnd(path, file, audio, total); !failed.ok()) return failed;
  table.dataLines = total;
  ChannelsOutcome outcome;
  if (request.welch) {
    outcome = refused ? ChannelsOutcome{std::nullopt, *refused, false} : welch->finish();
  } else {
    std::vector<std::span<const double>> spans(whole.begin(), whole.end());
    outcome = channelsPeriodogram(spans, referenceOf(state), options);
  }
  if (!outcome.result) return estimateFailure(outcome);
  state.result = std::move(*outcome.result);
  return {};
}

// Step 1 and 2: the input and the estimates.
StepResult readStep(const AnalysisRequest& request, ChannelsState& state) {
  InputFile opened;
  if (inputIsAudio(request.inputPath, opened)) return readAudioChannels(request, opened, state);
  if (request.calibration != 0.0) {
    return StepResult::describedBy("--calibration and --unit scale an audio file's samples; " + request.inputPath +
                                   " is text");
  }
  if (request.welch && !request.frequencyFromPreamble) {
    if (!request.reading.timeColumn.chosen()) return streamChannels(request, state, opened);
    // A regular file with a time column: a first pass for the frequency.
    if (!opened.isOpen()) {
      AnalysisRequest timed = request;
      if (StepResult failed = streamedColumnFrequency(request.inputPath, readingOf(request), timed.frequency);
          !failed.ok()) {
        return failed;
      }
      return streamChannels(timed, state, opened);
    }
  }
  return readAndEstimate(request, state, opened);
}

ChannelsSource sourceOf(const AnalysisRequest& request, const ChannelsState& state) {
  const Table& table = state.table;
  ChannelsSource source;
  source.input.input = state.description;
  source.input.inputPath = request.inputPath;
  source.input.title = table.title;
  source.input.preambleLines = table.preambleLines;
  source.input.preambleFrequency = table.preambleFrequency;
  const std::vector<int> columns = channelColumns(table);
  for (const std::size_t c : state.order) {
    const int column = columns[c];
    source.channels.push_back({column, std::string(columnName(table, column)), std::string(columnUnit(table, column))});
  }
  source.reference = referenceOf(state);
  source.estimates = request.estimates;
  return source;
}

// Step 3: the analysis file, complete and in place.
StepResult writeStep(const AnalysisRequest& request, const ChannelsSource& source, const ChannelsResult& result) {
  if (request.outputPath.empty()) return {};
  OutputFile file;
  const std::string& path = request.outputPath;
  if (StepResult refused = outputResult(path == "-" ? file.openStandardOutput() : file.open(path), path);
      !refused.ok()) {
    return refused;
  }
  const bool written = writeChannelsAnalysis(source, result, request.format, [&](std::string_view text) {
    return file.write(text) == OutputFile::Status::ok;
  });
  if (!written) return StepResult(Failure::outputNotWritten, path);
  return outputResult(file.commit(), path);
}

// Step 5: every channel's peaks table on standard output, once the file is in place.
StepResult peaksStep(const AnalysisRequest& request, const ChannelsSource& source, const ChannelsResult& result) {
  if (request.peaks == 0) return {};
  std::string table;
  try {
    table = formatChannelPeaks(source, result, request.peaks);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  if (request.peaksTable != nullptr) {
    *request.peaksTable = std::move(table);
    return {};
  }
  OutputFile file;
  if (StepResult refused = outputResult(file.openStandardOutput(), "-"); !refused.ok()) return refused;
  file.write(table);
  return outputResult(file.commit(), "-");
}

}  // namespace

StepResult runChannelSteps(const AnalysisRequest& request) {
  ChannelsState state;
  if (StepResult failed = readStep(request, state); !failed.ok()) return failed;
  ChannelsSource source;
  try {
    source = sourceOf(request, state);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  }
  const ChannelsResult& result = *state.result;
  if (StepResult failed = writeStep(request, source, result); !failed.ok()) return failed;
  if (request.channelsPicture) {
    if (StepResult failed = request.channelsPicture(result, source); !failed.ok()) return failed;
  }
  return peaksStep(request, source, result);
}

}  // namespace tavelo
