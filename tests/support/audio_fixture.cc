/*
 * Writes audio fixtures through libsndfile and works out, by separate arithmetic, the fractions of
 * full scale that a reader should find in them. Writing, scaling and pattern making share one
 * split: float, double and Vorbis subtypes carry their samples as they are, and the others count
 * as whole numbers of a given bit depth. A pattern made here can therefore go unchanged to the
 * writer and to the scaling.
 */
#include "tests/support/audio_fixture.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>

namespace tavelo::test {
namespace {

bool isFloating(int format) {
  const int subtype = format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE || subtype == SF_FORMAT_VORBIS;
}

// The significant bits of a PCM subtype.
int bitsOf(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    default: return 32;
  }
}

}  // namespace

bool writeAudio(const std::string& path, const AudioFixture& fixture) {
  SF_INFO info{};
  info.samplerate = fixture.rate;
  info.channels = fixture.channels;
  info.format = fixture.format;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  if (sound == nullptr) return false;
  const sf_count_t frames = static_cast<sf_count_t>(fixture.samples.size()) / fixture.channels;
  sf_count_t written = 0;
  if (isFloating(fixture.format)) {
    written = sf_writef_double(sound, fixture.samples.data(), frames);
  } else {
    std::vector<int> ints(fixture.samples.size());
    // libsndfile takes ints as 32-bit full scale, so a narrower sample goes into the top bits:
    // 16-bit 1 becomes 65536.
    const int shift = 32 - bitsOf(fixture.format);
    for (std::size_t i = 0; i < ints.size(); ++i) {
      // Shifting as unsigned keeps negative samples well defined: 16-bit -1 becomes 0xFFFF0000,
      // which is -65536.
      ints[i] = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(fixture.samples[i])) << shift);
    }
    written = sf_writef_int(sound, ints.data(), frames);
  }
  return sf_close(sound) == 0 && written == frames;
}

std::vector<double> fullScaleValues(const AudioFixture& fixture) {
  if (isFloating(fixture.format)) return fixture.samples;
  const double fullScale = std::ldexp(1.0, bitsOf(fixture.format) - 1);
  std::vector<double> values;
  for (double s : fixture.samples) values.push_back(s / fullScale);
  return values;
}

AudioFixture patternFixture(int format, int channels, int rate, int frames) {
  AudioFixture f{format, channels, rate, {}};
  const bool floating = isFloating(format);
  // The largest positive sample, 32767 for 16 bits. Tone and ramp add up to at most 0.9 of it, so
  // nothing clips.
  const double top = floating ? 1.0 : std::ldexp(1.0, bitsOf(format) - 1) - 1;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double tone = 0.6 * std::sin(2 * M_PI * (c + 1) * 1000.0 * i / rate);
      const double ramp = 0.3 * (((i * 37 + c * 11) % 201) - 100) / 100.0;
      const double x = (tone + ramp) * top;
      f.samples.push_back(floating ? static_cast<float>(x) : std::round(x));
    }
  }
  return f;
}

}  // namespace tavelo::test
