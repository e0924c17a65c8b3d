// The audio file through libsndfile (opened at the first audio input), its virtual I/O reading the InputFile: a regular
// file at offsets, a stream front to back (a seek backwards within the bytes the stream
// keeps, a seek forwards by reading on).

#include "input/audio_file.h"

#include "input/audio_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo {
namespace {

// Frames asked of the library at a time by read().
constexpr std::size_t kBlockFrames = 8192;

// The library treats every virtual input as seekable. A regular file is read at offsets.
// A stream is read front to back, and a seek only moves where the next read starts:
// - backwards, within the first bytes the stream keeps, it starts the pass again;
// - forwards by a little (an AIFF's offset to its samples, a short data chunk and the
//   chunks after it), the read skips the bytes between, which the stream keeps;
// - forwards by more (past a long data chunk, to look for chunks after it), the read finds
//   nothing there and consumes nothing, so the data is still to come when the library
//   seeks back to it.
// Once a stream ends, or a read finds nothing past such a seek, it says it stands at the
// length it was given, so that a parser walking chunks up to that length stops rather
// than reading nothing for ever.
constexpr sf_count_t kStreamSkip = 32 << 10;

struct Source {
  InputFile* file = nullptr;
  sf_count_t length = 0;
  sf_count_t position = 0;  // where the library stands
  sf_count_t consumed = 0;  // of a stream: where its pass stands
  bool ended = false;

  sf_count_t tell() const { return ended ? length : position; }

  sf_count_t readAt(void* into, sf_count_t count) {
    if (count <= 0) return 0;
    char* out = static_cast<char*>(into);
    const std::size_t size = static_cast<std::size_t>(count);
    if (file->readsAtOffsets()) {
      const std::size_t got = file->readAt(out, size, static_cast<std::uint64_t>(position));
      position += static_cast<sf_count_t>(got);
      return static_cast<sf_count_t>(got);
    }
    if (position < consumed) {
      if (!file->rewind()) return 0;
      consumed = 0;
    } else if (position - consumed > kStreamSkip) {
      // Nothing there, as at the end: a parser walking on stops.
      ended = true;
      return 0;
    }
    char skip[4096];
    while (consumed < position) {
      const std::size_t want = static_cast<std::size_t>(std::min<sf_count_t>(position - consumed, sizeof skip));
      const std::size_t got = file->read(skip, want);
      consumed += static_cast<sf_count_t>(got);
      if (got < want) {
        ended = true;
        return 0;
      }
    }
    const std::size_t got = file->read(out, size);
    consumed += static_cast<sf_count_t>(got);
    position = consumed;
    if (got < size) ended = true;
    return static_cast<sf_count_t>(got);
  }

  sf_count_t seek(sf_count_t offset, int whence) {
    sf_count_t target = offset;
    // A damaged header can ask for any offset: one past the count's range is no place.
    if (whence == SEEK_CUR && __builtin_add_overflow(tell(), offset, &target)) return -1;
    if (whence == SEEK_END && __builtin_add_overflow(length, offset, &target)) return -1;
    if (target < 0) return -1;
    ended = false;
    return position = target;
  }
};

// The first bytes of a stream, read as a file of that length. The library walks a
// header's chunks up to the length it is told; a stream's is unknown, and some damaged
// headers then keep it reading and allocating without end. A header must first open as
// a file of the bytes the stream keeps: a stream longer than those reads on as a file cut
// short, which the library takes.
struct Prefix {
  std::string bytes;
  sf_count_t position = 0;
};
constexpr std::size_t kPrefixBytes = std::size_t{32} << 10;

sf_count_t prefixLength(void* data) { return static_cast<sf_count_t>(static_cast<Prefix*>(data)->bytes.size()); }
sf_count_t prefixSeek(sf_count_t offset, int whence, void* data) {
  Prefix& prefix = *static_cast<Prefix*>(data);
  sf_count_t target = offset;
  if (whence == SEEK_CUR && __builtin_add_overflow(prefix.position, offset, &target)) return -1;
  if (whence == SEEK_END && __builtin_add_overflow(static_cast<sf_count_t>(prefix.bytes.size()), offset, &target)) {
    return -1;
  }
  if (target < 0) return -1;
  return prefix.position = target;
}
sf_count_t prefixRead(void* into, sf_count_t count, void* data) {
  Prefix& prefix = *static_cast<Prefix*>(data);
  const sf_count_t size = static_cast<sf_count_t>(prefix.bytes.size());
  if (count <= 0 || prefix.position >= size) return 0;
  const sf_count_t got = std::min(count, size - prefix.position);
  std::memcpy(into, prefix.bytes.data() + prefix.position, static_cast<std::size_t>(got));
  prefix.position += got;
  return got;
}
sf_count_t prefixTell(void* data) { return static_cast<Prefix*>(data)->position; }
sf_count_t prefixWrite(const void*, sf_count_t, void*) { return 0; }

// Whether the header at the start of a stream opens as a file of the stream's first
// bytes; the stream stands at its first byte again afterwards. The library's reason
// when it does not.
std::optional<std::string> streamHeaderProblem(const AudioLibrary& sf, InputFile& file) {
  Prefix prefix;
  prefix.bytes.resize(kPrefixBytes);
  prefix.bytes.resize(file.read(prefix.bytes.data(), kPrefixBytes));
  if (!file.rewind()) return std::string("the stream cannot be read again from its start");
  SF_VIRTUAL_IO io{prefixLength, prefixSeek, prefixRead, prefixWrite, prefixTell};
  SF_INFO info{};
  SNDFILE* trial = sf.openVirtual(&io, SFM_READ, &info, &prefix);
  if (trial == nullptr) return std::string(sf.errorText(nullptr));
  sf.close(trial);
  return std::nullopt;
}

sf_count_t lengthOf(void* data) { return static_cast<Source*>(data)->length; }
sf_count_t seekIn(sf_count_t offset, int whence, void* data) {
  return static_cast<Source*>(data)->seek(offset, whence);
}
sf_count_t readIn(void* into, sf_count_t count, void* data) { return static_cast<Source*>(data)->readAt(into, count); }
sf_count_t writeNone(const void*, sf_count_t, void*) { return 0; }
sf_count_t tellIn(void* data) { return static_cast<Source*>(data)->tell(); }

// The library's name of a major format or a subtype.
std::string formatName(const AudioLibrary& sf, int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf.command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) return "unknown";
  return info.name;
}

// The library reads a data chunk that claims more than the file holds as far as the file
// goes, and says so only in its log ("data : 16000 (should be 1956)", "SSND : ..."): a
// file cut short would pass for a shorter recording. The log line's two sizes, or
// nothing when the data is whole.
std::string cutShort(const AudioLibrary& sf, SNDFILE* sound) {
  std::string log(1 << 14, '\0');
  sf.command(sound, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(log.find('\0'));
  for (std::size_t begin = 0; begin < log.size();) {
    std::size_t end = log.find('\n', begin);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + begin, end - begin);
    const std::size_t should = line.find("(should be ");
    if ((line.starts_with("data ") || line.starts_with("SSND ")) && should != std::string_view::npos) {
      const std::size_t colon = line.find(':');
      const std::string_view claimed = line.substr(colon + 1, should - colon - 1);
      const std::string_view held = line.substr(should + 11, line.find(')', should) - should - 11);
      const auto trimmed = [](std::string_view t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return std::string(t);
      };
      return "its header gives " + trimmed(claimed) + " bytes of audio data, the file holds " + trimmed(held) +
             " (it is cut short)";
    }
    begin = end + 1;
  }
  return {};
}

}  // namespace

struct AudioFile::Impl {
  const AudioLibrary* sf = nullptr;
  Source source;
  SNDFILE* sound = nullptr;
  std::vector<double> block;
  ~Impl() {
    if (sound != nullptr) sf->close(sound);
  }
};

AudioFile::AudioFile() = default;
AudioFile::~AudioFile() = default;

bool audioAvailable() { return true; }

AudioFile::Status AudioFile::open(InputFile& file) {
  const AudioLibraryLoad& load = audioLibrary();
  if (load.library == nullptr) {
    error_ = load.problem;
    return Status::noLibrary;
  }
  const AudioLibrary& sf = *load.library;
  try {
    impl_ = std::make_unique<Impl>();
  } catch (const std::bad_alloc&) {
    return Status::noMemory;
  }
  impl_->sf = &sf;
  impl_->source.file = &file;
  if (file.isStream()) {
    try {
      if (std::optional<std::string> problem = streamHeaderProblem(sf, file)) {
        error_ = std::move(*problem);
        return Status::invalid;
      }
    } catch (const std::bad_alloc&) {
      return Status::noMemory;
    }
  }
  // A stream's length is unknown: as long as its header says.
  impl_->source.length =
      file.isStream() ? std::numeric_limits<sf_count_t>::max() / 2 : static_cast<sf_count_t>(file.sizeHint());
  SF_VIRTUAL_IO io{lengthOf, seekIn, readIn, writeNone, tellIn};
  SF_INFO info{};
  impl_->sound = sf.openVirtual(&io, SFM_READ, &info, &impl_->source);
  if (impl_->sound == nullptr) {
    error_ = sf.errorText(nullptr);
    return Status::invalid;
  }
  if (!file.isStream()) {
    if (std::string cut = cutShort(sf, impl_->sound); !cut.empty()) {
      error_ = std::move(cut);
      return Status::invalid;
    }
  }
  sf.command(impl_->sound, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
  format_.sampleRate = info.samplerate;
  format_.channels = info.channels;
  format_.frames = info.frames;
  format_.format = formatName(sf, info.format & SF_FORMAT_TYPEMASK);
  format_.subtype = formatName(sf, info.format & SF_FORMAT_SUBMASK);
  return Status::ok;
}

std::size_t AudioFile::read(int channel, double* out, std::size_t frames) {
  const int channels[] = {channel};
  double* const outs[] = {out};
  return read(channels, outs, frames);
}

std::size_t AudioFile::read(std::span<const int> channels, std::span<double* const> outs, std::size_t frames) {
  if (!impl_ || impl_->sound == nullptr || channels.empty() || channels.size() != outs.size()) return 0;
  for (const int channel : channels) {
    if (channel < 0 || channel >= format_.channels) return 0;
  }
  const std::size_t width = static_cast<std::size_t>(format_.channels);
  std::size_t done = 0;
  try {
    impl_->block.resize(kBlockFrames * width);
  } catch (const std::bad_alloc&) {
    noMemory_ = true;
    return 0;
  }
  while (done < frames) {
    const std::size_t want = std::min(kBlockFrames, frames - done);
    const sf_count_t got =
        impl_->sf->readFramesDouble(impl_->sound, impl_->block.data(), static_cast<sf_count_t>(want));
    if (got <= 0) {
      if (impl_->sf->error(impl_->sound) != SF_ERR_NO_ERROR) error_ = impl_->sf->errorText(impl_->sound);
      break;
    }
    const auto count = static_cast<std::size_t>(got);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const double* frame = impl_->block.data() + channels[i];
      double* out = outs[i] + done;
      for (std::size_t f = 0; f < count; ++f, frame += width) out[f] = *frame;
    }
    done += count;
    if (count < want) break;
  }
  return done;
}

}  // namespace tavelo
