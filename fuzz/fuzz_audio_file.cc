// The audio reader on any bytes, as a regular file and as a pipe: it opens or refuses
// without a crash, a leak or a hang; an opened file has a channel and a rate; a read gives
// no more frames than asked or than the header gives, and PCM samples within full scale;
// looksLikeAudio looks at the first bytes alone.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_file.h"
#include "input/audio_file.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_audio_file: %s\n", what);
  std::abort();
}

struct Read {
  bool opened = false;
  tavelo::AudioFormat format;
  std::vector<double> values;
};

// Channel `channel` (when the file has it) in blocks of `block` frames.
Read readAll(tavelo::InputFile& file, int channel, std::size_t block) {
  Read read;
  tavelo::AudioFile audio;
  if (audio.open(file) != tavelo::AudioFile::Status::ok) {
    require(!audio.error().empty(), "a refusal gives a reason");
    return read;
  }
  read.opened = true;
  read.format = audio.format();
  require(read.format.channels >= 1 && read.format.sampleRate > 0.0, "an opened file has a channel and a rate");
  std::vector<double> buffer(block);
  // A bound on the work: the inputs are small, a header may claim anything.
  for (int rounds = 0; rounds < 4096; ++rounds) {
    const std::size_t got = audio.read(channel % read.format.channels, buffer.data(), block);
    require(got <= block, "no more frames than asked");
    read.values.insert(read.values.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < block) break;
  }
  return read;
}

bool samePcm(const std::string& subtype) { return subtype.find("PCM") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavelo::fuzz::ScratchFile scratch;
  if (size < 1) return 0;
  const int channel = data[0] & 7;
  const std::size_t block = 1 + (data[0] >> 3) * 37;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool audio = tavelo::looksLikeAudio(bytes);
  require(audio == tavelo::looksLikeAudio(bytes.substr(0, tavelo::kAudioHeadBytes)), "the first bytes decide");

  scratch.fill(bytes);
  tavelo::InputFile file;
  require(file.open(scratch.path()) == tavelo::InputFile::Status::ok, "the scratch file opens");
  const Read fromFile = readAll(file, channel, block);
  if (fromFile.opened) {
    require(fromFile.format.frames < 0 || fromFile.values.size() <= static_cast<std::size_t>(fromFile.format.frames) ||
                fromFile.values.size() == 4096 * block,
            "no more frames than the header gives");
    if (samePcm(fromFile.format.subtype)) {
      for (double v : fromFile.values) require(v >= -1.0 && v <= 1.0, "PCM within full scale");
    }
  }

  // The same bytes on a pipe, which holds all of them, read as a stream. A stream's
  // length is unknown, and a header whose chunk sizes only the length shows to be absurd
  // would send the library's parser into work without end: the reader first opens the
  // stream's first bytes as a file, so such a header is refused there.
  int ends[2];
  if (bytes.size() > 60000 || pipe(ends) != 0) return 0;
  require(write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "the pipe takes the bytes");
  close(ends[1]);
  tavelo::InputFile stream;
  const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
  if (stream.open(path) == tavelo::InputFile::Status::ok) {
    const Read fromPipe = readAll(stream, channel, block);
    // A stream's length is unknown, so a damaged header may be read otherwise there than
    // in the file (the tests hold well-formed files on a pipe to the file's values); the
    // frames read still keep to what the header gives.
    if (fromPipe.opened) {
      require(fromPipe.format.frames < 0 ||
                  fromPipe.values.size() <= static_cast<std::size_t>(fromPipe.format.frames) ||
                  fromPipe.values.size() == 4096 * block,
              "no more frames from the pipe than its header gives");
    }
  }
  close(ends[0]);
  return 0;
}
