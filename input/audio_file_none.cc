// The build without the audio library: every audio file is refused as unavailable.

#include "input/audio_file.h"

namespace tavelo {

struct AudioFile::Impl {};

AudioFile::AudioFile() = default;
AudioFile::~AudioFile() = default;

bool audioAvailable() { return false; }

AudioFile::Status AudioFile::open(InputFile&) { return Status::unavailable; }

std::size_t AudioFile::read(int, double*, std::size_t) { return 0; }
std::size_t AudioFile::read(std::span<const int>, std::span<double* const>, std::size_t) { return 0; }

}  // namespace tavelo
