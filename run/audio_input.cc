#include "run/audio_input.h"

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

// The channel the request chooses, counted from 1; 0 with `problem` set when it has none.
int chosenChannel(const AnalysisRequest& request, const AudioFormat& format, std::string& problem) {
  const ColumnChoice& choice = request.reading.column;
  const std::string channels = std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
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

std::string describedRate(double hz) { return shortestText(hz) + " Hz"; }

}  // namespace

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

StepResult readAudioInput(const AnalysisRequest& request, InputFile& file, AnalysisInput& input,
                          std::optional<SpectralResult>& estimate) {
  const std::string& path = request.inputPath;
  if (!file.isOpen()) {
    switch (file.open(path, true)) {
      case InputFile::Status::ok: break;
      case InputFile::Status::noMemory: return StepResult(Failure::noMemory);
      case InputFile::Status::notOpened: return StepResult(Failure::inputNotOpened, path);
    }
  }
  AudioFile audio;
  switch (audio.open(file)) {
    case AudioFile::Status::ok: break;
    case AudioFile::Status::noMemory: return StepResult(Failure::noMemory);
    case AudioFile::Status::unavailable:
      return StepResult::describedBy(path + " is an audio file; this build reads text data files only");
    case AudioFile::Status::invalid:
      return StepResult::describedBy(path + " cannot be read as an audio file: " + audio.error());
  }
  const AudioFormat& format = audio.format();
  if (format.channels < 1) return StepResult::describedBy(path + ": the audio file has no channels");
  if (!(format.sampleRate > 0.0)) return StepResult::describedBy(path + ": the audio file has no sampling frequency");
  if (request.reading.timeColumn.chosen()) {
    return StepResult::describedBy(path + " is an audio file of " + describedRate(format.sampleRate) +
                                   ": it has no time column to take the frequency from");
  }
  if (request.frequency != 0.0 && request.frequency != format.sampleRate) {
    return StepResult::describedBy(path + ": the frequency given, " + describedRate(request.frequency) +
                                   ", differs from the audio file's sampling frequency, " +
                                   describedRate(format.sampleRate));
  }
  std::string problem;
  const int channel = chosenChannel(request, format, problem);
  if (channel == 0) return StepResult::describedBy(problem);

  const double scale = request.calibration != 0.0 ? request.calibration : 1.0;
  const std::string unit = request.calibration != 0.0 ? request.unit : std::string("FS");
  Table& table = input.table;
  table = Table{};
  for (int c = 1; c <= format.channels; ++c) {
    table.names.push_back(channelName(c));
    table.units.push_back(unit);
  }
  table.column = channel;
  input.frequency = format.sampleRate;
  input.description = {
      {"input format", format.format},
      {"input subtype", format.subtype},
      {"input channels", std::to_string(format.channels)},
      {"input duration [s]", shortestText(static_cast<double>(format.frames) / format.sampleRate)},
      {"full scale", shortestText(scale) + " " + unit},
  };

  SpectralOptions options = request.spectral;
  options.samplingFrequency = format.sampleRate;
  std::unique_ptr<WelchStream> welchStream;
  std::optional<std::string> refused;
  std::vector<double> block;
  try {
    if (request.welch) {
      refused = WelchStream::check(options);
      if (!refused) welchStream = std::make_unique<WelchStream>(options);
    }
    block.resize(kStreamFrames);
  } catch (const std::bad_alloc&) {
    return StepResult(Failure::noMemory);
  } catch (const std::length_error&) {
    return StepResult(Failure::noMemory);
  }
  std::size_t total = 0;
  if (request.welch) {
    for (;;) {
      const std::size_t got = audio.read(channel - 1, block.data(), block.size());
      if (scale != 1.0) {
        for (std::size_t i = 0; i < got; ++i) block[i] *= scale;
      }
      if (welchStream) welchStream->push(block.data(), got);
      total += got;
      if (got < block.size()) break;
    }
  } else {
    // Grown as it is read: a stream's header may claim more than the stream holds.
    try {
      std::vector<double>& samples = table.samples;
      if (!file.isStream() && format.frames > 0) samples.reserve(static_cast<std::size_t>(format.frames));
      for (;;) {
        const std::size_t got = audio.read(channel - 1, block.data(), block.size());
        for (std::size_t i = 0; i < got; ++i) samples.push_back(block[i] * scale);
        total += got;
        if (got < block.size()) break;
      }
    } catch (const std::bad_alloc&) {
      return StepResult(Failure::noMemory);
    } catch (const std::length_error&) {
      return StepResult(Failure::noMemory);
    }
  }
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
  if (total == 0) return StepResult::describedBy(path + ": the audio file holds no samples");
  table.dataLines = total;
  if (!request.welch) return {};
  const SpectralOutcome outcome = refused ? SpectralOutcome{std::nullopt, *refused, false} : welchStream->finish();
  if (!outcome.result) {
    return outcome.noMemory ? StepResult(Failure::noMemory) : StepResult::describedBy(outcome.error);
  }
  estimate = std::move(*outcome.result);
  return {};
}

}  // namespace tavelo
