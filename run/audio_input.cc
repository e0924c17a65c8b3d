/*
 * Tells audio from text by a file's first bytes and reads the chosen channels of an audio file as
 * table columns. The opened input passes from step to step: a stream stays open after the look at
 * its head, a regular file is closed and opened again. The format is checked against the request,
 * then one loop decodes the frames in blocks, either appending them to the table or handing them
 * to a callback. Welch's estimate of a single channel uses the callback, so its samples are never
 * held whole.
 */
#include "run/audio_input.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "input/audio_file.h"
#include "output/analysis_writer.h"

namespace tavelo {
namespace {

// Frames read at a time into Welch's average.
constexpr std::size_t kStreamFrames = std::size_t{1} << 16;

std::string channelName(int channel) { return "ch" + std::to_string(channel); }

// One channel the request chooses, counted from 1; 0 with `problem` set when the file
// has none such.
int chosenChannel(const AnalysisRequest& request, const ColumnChoice& choice, const AudioFormat& format,
                  std::string& problem) {
  const std::string channels = std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
  // A name wins over the number and must match exactly: "ch2" finds the second channel, "CH2" or
  // "ch02" finds none.
  if (!choice.name.empty()) {
    for (int c = 1; c <= format.channels; ++c) {
      if (choice.name == channelName(c)) return c;
    }
    problem = request.inputPath + ": no channel named \"" + choice.name + "\"; the audio file has " + channels +
              ", ch1 to " + channelName(format.channels);
    return 0;
  }
  if (choice.number < 1 || choice.number > format.channels) {
    problem =
        request.inputPath + ": column " + std::to_string(choice.number) + " is beyond the audio file's " + channels;
    return 0;
  }
  return choice.number;
}

// The channels the request chooses, counted from 1, the first one first: every channel
// of the file for all of them. Empty with `problem` set when one is not in the file or
// is chosen twice.
std::vector<int> chosenChannels(const AnalysisRequest& request, const AudioFormat& format, std::string& problem) {
  std::vector<int> columns;
  if (request.reading.allColumns) {
    for (int c = 1; c <= format.channels; ++c) columns.push_back(c);
    return columns;
  }
  std::vector<ColumnChoice> choices{request.reading.column};
  choices.insert(choices.end(), request.reading.moreColumns.begin(), request.reading.moreColumns.end());
  for (const ColumnChoice& choice : choices) {
    // Choices are compared after they are resolved, so number 2 and name "ch2" count as the same
    // channel chosen twice.
    const int column = chosenChannel(request, choice, format, problem);
    if (column == 0) return {};
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      problem =
          request.inputPath + ": column " + std::to_string(column) + " (" + channelName(column) + ") is chosen twice";
      return {};
    }
    columns.push_back(column);
  }
  return columns;
}

std::string describedRate(double hz) { return shortestText(hz) + " Hz"; }

}  // namespace

// False also when the path cannot be opened: the caller then takes the text route, which opens the
// path itself and reports the failure. A stream judged to be audio is left open and rewound, so
// the decoder meets its first bytes again.
bool inputIsAudio(const std::string& path, InputFile& opened) {
  if (opened.open(path, true) != InputFile::Status::ok) return false;
  char head[kAudioHeadBytes];
  const std::size_t got = opened.read(head, sizeof head);
  const bool audio = looksLikeAudio(std::string_view(head, got));
  // A regular file is opened again by whatever reads it; a stream cannot be.
  if (!opened.isStream()) {
    opened.close();
  } else if (!opened.rewind()) {
    return false;
  }
  return audio;
}

// Opens the path only when `file` is not open yet, as it is for a stream already looked at.
// Success guarantees at least one channel and a positive sampling rate, which readAudioChannels
// relies on when it takes the first column and divides by the rate.
StepResult openAudio(const AnalysisRequest& request, InputFile& file, AudioFile& audio) {
  const std::string& path = request.inputPath;
  if (!file.isOpen()) {
    switch (file.open(path, true)) {
      case InputFile::Status::ok: break;
      case InputFile::Status::noMemory: return StepResult(Failure::noMemory);
      case InputFile::Status::notOpened: return StepResult(Failure::inputNotOpened, path);
    }
  }
  switch (audio.open(file)) {
    case AudioFile::Status::ok: break;
    case AudioFile::Status::noMemory: return StepResult(Failure::noMemory);
    case AudioFile::Status::unavailable:
      return StepResult::describedBy(path + " is an audio file; this build reads text data files only");
    case AudioFile::Status::noLibrary:
      return StepResult::describedBy(path +
                                     " is an audio file, and the audio library cannot be opened: " + audio.error());
    case AudioFile::Status::invalid:
      return StepResult::describedBy(path + " cannot be read as an audio file: " + audio.error());
  }
  const AudioFormat& format = audio.format();
  if (format.channels < 1) return StepResult::describedBy(path + ": the audio file has no channels");
  // Written as a negation so that a rate that is not a number is refused too.
  if (!(format.sampleRate > 0.0)) return StepResult::describedBy(path + ": the audio file has no sampling frequency");
  if (request.reading.timeColumn.chosen()) {
    return StepResult::describedBy(path + " is an audio file of " + describedRate(format.sampleRate) +
                                   ": it has no time column to take the frequency from");
  }
  // 0 means no frequency was given. A given one never overrides the file's: 44100 for a file of
  // 48000 Hz is refused, and the comparison is exact.
  if (request.frequency != 0.0 && request.frequency != format.sampleRate) {
    return StepResult::describedBy(path + ": the frequency given, " + describedRate(request.frequency) +
                                   ", differs from the audio file's sampling frequency, " +
                                   describedRate(format.sampleRate));
  }
  return {};
}

// Finds out why the reading loop stopped, since a short block looks the same at the end of the
// data and after a failure. `total` counts frames, not samples over all channels.
StepResult audioReadEnd(const std::string& path, const InputFile& file, const AudioFile& audio, std::size_t total) {
  const AudioFormat& format = audio.format();
  // The failures come before the count: a read that broke off also leaves `total` short and would
  // otherwise be reported as a file cut short.
  if (audio.noMemory()) return StepResult(Failure::noMemory);
  if (file.readFailed()) return StepResult(Failure::inputNotOpened, path);
  if (!audio.error().empty())
    return StepResult::describedBy(path + ": the audio data cannot be read: " + audio.error());
  // A stream ends where it ends: a recorder writing to a pipe cannot know the length its
  // header gives.
  if (!file.isStream() && total < static_cast<std::size_t>(format.frames)) {
    return StepResult::describedBy(path + ": the audio data ends after " + std::to_string(total) + " of the " +
                                   std::to_string(format.frames) + " frames its header gives (the file is cut short)");
  }
  // Catches what the length check lets through: an empty stream, or a regular file whose header
  // itself gives 0 frames.
  if (total == 0) return StepResult::describedBy(path + ": the audio file holds no samples");
  return {};
}

// The names, units, frequency and description are filled in before the first block, so the
// callback may already use `input.frequency`. With a callback the table's sample columns stay
// empty. The blocks it gets are buffers used again for the next read, so it must not keep
// references to them.
StepResult readAudioChannels(const AnalysisRequest& request, InputFile& file, AnalysisInput& input,
                             const AudioBlocks& blocks) {
  const std::string& path = request.inputPath;
  AudioFile audio;
  if (StepResult refused = openAudio(request, file, audio); !refused.ok()) return refused;
  const AudioFormat& format = audio.format();
  std::string problem;
  const std::vector<int> columns = chosenChannels(request, format, problem);
  if (columns.empty()) return StepResult::describedBy(problem);

  // Each sample is multiplied by the calibration: with 2, a decoded 0.5 becomes 1.0 in the
  // request's unit. 0 stands for no calibration and leaves the samples as decoded.
  const double scale = request.calibration != 0.0 ? request.calibration : 1.0;
  const std::string unit = request.calibration != 0.0 ? request.unit : std::string("FS");
  Table& table = input.table;
  table = Table{};
  // Every channel gets a name and unit, not just the chosen ones, because `table.column` indexes
  // these lists by the channel's place in the file.
  for (int c = 1; c <= format.channels; ++c) {
    table.names.push_back(channelName(c));
    table.units.push_back(unit);
  }
  table.column = columns.front();
  table.moreColumns.assign(columns.begin() + 1, columns.end());
  input.frequency = format.sampleRate;
  input.description = {
      {"input format", format.format},
      {"input subtype", format.subtype},
      {"input channels", std::to_string(format.channels)},
      {"input duration [s]", shortestText(static_cast<double>(format.frames) / format.sampleRate)},
      {"full scale", shortestText(scale) + " " + unit},
  };

  // One pass over the frames decodes every channel chosen, a block at a time.
  std::vector<int> indices;
  std::vector<std::vector<double>> block;
  std::vector<double*> outs;
  std::size_t total = 0;
  try {
    // Channels count from 1 in the request and the table but from 0 in the decoder: columns 1 and
    // 3 become indices 0 and 2.
    for (const int column : columns) indices.push_back(column - 1);
    block.assign(columns.size(), std::vector<double>(kStreamFrames));
    // Each pointer in `outs` leads into the buffer of the same place in `block`, so the two must
    // change together.
    for (std::vector<double>& values : block) outs.push_back(values.data());
    table.moreSamples.resize(table.moreColumns.size());
    if (!blocks && !file.isStream() && format.frames > 0) {
      // Grown as it is read beyond this: a stream's header may claim more than it holds.
      const auto frames = static_cast<std::size_t>(format.frames);
      table.samples.reserve(frames);
      for (std::vector<double>& values : table.moreSamples) values.reserve(frames);
    }
    for (;;) {
      const std::size_t got = audio.read(indices, outs, kStreamFrames);
      for (std::size_t c = 0; c < block.size(); ++c) {
        // Cut to the frames really read, so that neither the table nor the callback sees values
        // left from the block before.
        block[c].resize(got);
        if (scale != 1.0) {
          for (double& value : block[c]) value *= scale;
        }
        if (!blocks) {
          // With columns 2 and 5 chosen, channel 2 goes to `samples` and channel 5 to
          // `moreSamples[0]`, the same order as `column` and `moreColumns`.
          std::vector<double>& into = c == 0 ? table.samples : table.moreSamples[c - 1];
          into.insert(into.end(), block[c].begin(), block[c].end());
        }
      }
      // When the length is a multiple of the block, the last read gives nothing: 131072 frames
      // make two full blocks and a read of 0. The callback is spared that empty block.
      if (blocks && got > 0) blocks(block);
      total += got;
      if (got < kStreamFrames) break;
      for (std::size_t c = 0; c < block.size(); ++c) {
        block[c].resize(kStreamFrames);
        outs[c] = block[c].data();
      }
    }
  } catch (const std::bad_alloc&) {
    // Also covers the callback, which runs inside this try: readAudioInput makes its WelchStream
    // there.
    return StepResult(Failure::noMemory);
  } catch (const std::length_error&) {
    // A vector throws this when asked for more elements than it can ever hold, as a header with a
    // huge frame count can make `reserve` do.
    return StepResult(Failure::noMemory);
  }
  if (StepResult failed = audioReadEnd(path, file, audio, total); !failed.ok()) return failed;
  table.dataLines = total;
  return {};
}

// Sets `estimate` only for Welch's method on one channel. Otherwise it stays as it was and the
// samples are in the table, for the caller to estimate from.
StepResult readAudioInput(const AnalysisRequest& request, InputFile& file, AnalysisInput& input,
                          std::optional<SpectralResult>& estimate) {
  const bool oneChannel = !request.reading.allColumns && request.reading.moreColumns.empty();
  if (!request.welch || !oneChannel) return readAudioChannels(request, file, input, nullptr);
  // The options are checked once the file's rate is known, before its first block;
  // refused ones are reported after the reading, which still reports the file's own
  // failures first.
  SpectralOptions options = request.spectral;
  std::unique_ptr<WelchStream> welchStream;
  std::optional<std::string> refused;
  bool started = false;
  StepResult read = readAudioChannels(request, file, input, [&](const std::vector<std::vector<double>>& channels) {
    if (!started) {
      started = true;
      options.samplingFrequency = input.frequency;
      refused = WelchStream::check(options);
      if (!refused) welchStream = std::make_unique<WelchStream>(options);
    }
    // The samples arrive already scaled, so the summary's figures are in the calibrated unit.
    if (request.summary) request.summary->samples.add(channels.front().data(), channels.front().size());
    if (welchStream) welchStream->push(channels.front().data(), channels.front().size());
  });
  if (!read.ok()) return read;
  // A successful read has at least one frame, because audioReadEnd refuses none. The callback has
  // therefore run, and either `refused` or `welchStream` is set, so the pointer is not null here.
  const SpectralOutcome outcome = refused ? SpectralOutcome{std::nullopt, *refused, false} : welchStream->finish();
  if (!outcome.result) {
    return outcome.noMemory ? StepResult(Failure::noMemory) : StepResult::describedBy(outcome.error);
  }
  estimate = std::move(*outcome.result);
  return {};
}

}  // namespace tavelo
