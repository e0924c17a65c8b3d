#pragma once

// AudioFile: the samples of an audio file (WAV in all its forms, RF64, W64, AIFF, FLAC,
// Ogg, CAF, AU and whatever else the audio library reads), told by its content and read
// through an InputFile, so that a regular file, standard input and a pipe are read
// alike: a stream is read once, front to back, and never held whole.
//
// Samples are doubles normalised to full scale (a full-scale sample is 1), of one channel
// or of several at once, in blocks. The audio library is opened at the first open(), so
// that a run of text files never maps it. The build without the audio library has the
// same interface; there every open is refused as unavailable. Nothing throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "input/input_file.h"

namespace tavelo {

// How many first bytes looksLikeAudio needs to tell every kind it knows.
inline constexpr std::size_t kAudioHeadBytes = 16;

// Whether `firstBytes` (the first bytes of an input, kAudioHeadBytes or as many as it has)
// begin as an audio file: RIFF, RIFX, RF64 or BW64 with WAVE, W64's riff GUID, FORM with
// AIFF or AIFC, fLaC, OggS, caff, .snd.
bool looksLikeAudio(std::string_view firstBytes);

// Whether this build reads audio files at all.
bool audioAvailable();

// What the file says of itself.
struct AudioFormat {
  double sampleRate = 0.0;  // hertz
  int channels = 0;
  std::int64_t frames = 0;  // as the file's header gives them
  std::string format;       // the container, for example "WAV (Microsoft)"
  std::string subtype;      // the sample encoding, for example "Signed 24 bit PCM"
};

class AudioFile {
 public:
  enum class Status {
    ok,
    invalid,      // not a file the library can read, or a damaged one: error() says why
    noMemory,     // "Could not allocate memory."
    unavailable,  // this build has no audio library
    noLibrary,    // the audio library cannot be opened: error() says why
  };

  AudioFile();
  ~AudioFile();
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  // Opens the audio file whose bytes `file` (open, at its first byte) holds. `file` must
  // stay open while this object reads it.
  Status open(InputFile& file);
  // The library's reason for refusing the file, or for a failed read.
  const std::string& error() const { return error_; }
  const AudioFormat& format() const { return format_; }

  // Reads the next frames, at most `frames`, and puts the samples of `channel` (counted
  // from 0) into `out`. Returns the frames read: fewer only at the end of the data or
  // after a failed read, then 0. Throws nothing; noMemory() tells a block that could not
  // be had.
  std::size_t read(int channel, double* out, std::size_t frames);
  // The same for several channels in one pass over the frames: channel channels[i] into
  // outs[i], each with room for `frames` values. Nothing is read when a channel is beyond
  // the file or the two counts differ.
  std::size_t read(std::span<const int> channels, std::span<double* const> outs, std::size_t frames);
  bool noMemory() const { return noMemory_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  AudioFormat format_;
  std::string error_;
  bool noMemory_ = false;
};

}  // namespace tavelo
