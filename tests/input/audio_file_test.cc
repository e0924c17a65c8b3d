// The audio reader on fixtures written by libsndfile: every container and subtype reads
// the values its whole-number samples stand for, exactly; damaged files are refused with
// the reason; the first bytes tell audio from text.

#include "input/audio_file.h"

#include <sndfile.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/audio_fixture.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::AudioFixture;
using test::PrintTo;
using test::TempDir;

// One row of the format table. `format` is a libsndfile container flag joined with a subtype flag
// and goes straight to the writer, while `container` is compared whole with what the reader
// reports, so a name that differs by one character fails the row.
struct FormatCase {
  const char* name;
  int format;
  int channels;
  const char* container;  // the library's name of the major format
};

class AudioFileFormats : public testing::TestWithParam<FormatCase> {};

// Reads channel `channel` whole, in blocks of an odd size.
std::vector<double> readChannel(AudioFile& audio, int channel) {
  std::vector<double> values;
  std::vector<double> block(777);
  // Only a read shorter than the block ends the loop. 3001 frames give three full blocks of 777,
  // 2331 values, and then 670; a length that is a multiple of 777 would take one more read that
  // returns 0.
  for (;;) {
    const std::size_t got = audio.read(channel, block.data(), block.size());
    // Just the first `got` values are appended, because after a short read the rest of the block
    // still holds values from the read before.
    values.insert(values.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < block.size()) return values;
  }
}

// Checks the same file twice against one expected list: first each channel alone through a freshly
// opened reader, then all channels together through a single reader. Values are compared for
// equality without a tolerance, so any rounding or scaling difference fails.
TEST_P(AudioFileFormats, ReadsEveryChannelsFullScaleValuesExactly) {
  const FormatCase& c = GetParam();
  TempDir dir;
  const AudioFixture fixture = test::patternFixture(c.format, c.channels, 44100, 3001);
  // The name has no extension, so it gives no hint of the container and the reader has to
  // recognise it from the contents.
  const std::string path = dir.file("sound");
  ASSERT_TRUE(test::writeAudio(path, fixture));
  const std::vector<double> expected = test::fullScaleValues(fixture);
  for (int channel = 0; channel < c.channels; ++channel) {
    // A new file and reader for each channel, so every channel starts at frame 0 whatever was read
    // before it.
    InputFile file;
    ASSERT_EQ(file.open(path), InputFile::Status::ok);
    AudioFile audio;
    ASSERT_EQ(audio.open(file), AudioFile::Status::ok) << audio.error();
    EXPECT_EQ(audio.format().sampleRate, 44100.0);
    EXPECT_EQ(audio.format().channels, c.channels);
    EXPECT_EQ(audio.format().frames, 3001);
    EXPECT_EQ(audio.format().format, c.container);
    const std::vector<double> values = readChannel(audio, channel);
    // The size is asserted before the loop because the index runs over `values`: missing frames
    // would otherwise just go uncompared.
    ASSERT_EQ(values.size(), 3001u);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The expected values are interleaved by frame: in a stereo file, frame 5 of channel 1 is at
      // 5 * 2 + 1 = 11.
      ASSERT_EQ(values[i], expected[i * static_cast<std::size_t>(c.channels) + static_cast<std::size_t>(channel)])
          << "frame " << i << " channel " << channel;
    }
    // The last read asked for more frames than were left. Reaching the end that way must not count
    // as an error.
    EXPECT_TRUE(audio.error().empty()) << audio.error();
  }
  // Every channel in one pass, the last one first, in blocks of an odd size.
  InputFile file;
  ASSERT_EQ(file.open(path), InputFile::Status::ok);
  AudioFile audio;
  ASSERT_EQ(audio.open(file), AudioFile::Status::ok) << audio.error();
  std::vector<int> channels;
  // Three channels give the list 2, 1, 0, so output k differs from channel k at both ends and a
  // reader that ignored the requested order would be caught.
  for (int channel = c.channels - 1; channel >= 0; --channel) channels.push_back(channel);
  std::vector<std::vector<double>> values(channels.size());
  std::vector<std::vector<double>> block(channels.size(), std::vector<double>(777));
  std::vector<double*> outs;
  // These pointers lead into the vectors of `block`, which therefore must not be resized while the
  // reads go on.
  for (std::vector<double>& b : block) outs.push_back(b.data());
  // `got` starts at the full block size only to let the first pass in; after that a short read
  // ends the loop, once its values have been appended.
  for (std::size_t got = block[0].size(); got == block[0].size();) {
    got = audio.read(channels, outs, block[0].size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
      values[k].insert(values[k].end(), block[k].begin(), block[k].begin() + static_cast<std::ptrdiff_t>(got));
    }
  }
  for (std::size_t k = 0; k < channels.size(); ++k) {
    ASSERT_EQ(values[k].size(), 3001u);
    for (std::size_t i = 0; i < values[k].size(); ++i) {
      // Output k holds channel `channels[k]`, so the expected index uses that number and not k.
      ASSERT_EQ(values[k][i],
                expected[i * static_cast<std::size_t>(c.channels) + static_cast<std::size_t>(channels[k])])
          << "frame " << i << " channel " << channels[k] << " read with the others";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFileFormats,
    testing::Values(FormatCase{"WavPcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, "WAV (Microsoft)"},
                    FormatCase{"WavPcm16Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, "WAV (Microsoft)"},
                    FormatCase{"WavPcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, "WAV (Microsoft)"},
                    FormatCase{"WavPcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, "WAV (Microsoft)"},
                    FormatCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, "WAV (Microsoft)"},
                    FormatCase{"WavDouble", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, "WAV (Microsoft)"},
                    FormatCase{"WavExtensible24", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 3, "WAVEX (Microsoft)"},
                    FormatCase{"Rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, "RF64 (RIFF 64)"},
                    FormatCase{"W64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 1, "W64 (SoundFoundry WAVE 64)"},
                    FormatCase{"Aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, "AIFF (Apple/SGI)"},
                    FormatCase{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, "FLAC (Free Lossless Audio Codec)"},
                    FormatCase{"Flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, "FLAC (Free Lossless Audio Codec)"},
                    FormatCase{"Caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, "CAF (Apple Core Audio File)"},
                    FormatCase{"Au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, "AU (Sun/NeXT)"}),
    test::RowName());

TEST(AudioFile, NamesTheSubtype) {
  TempDir dir;
  const std::string path = dir.file("s.wav");
  ASSERT_TRUE(test::writeAudio(path, test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000, 10)));
  InputFile file;
  ASSERT_EQ(file.open(path), InputFile::Status::ok);
  AudioFile audio;
  ASSERT_EQ(audio.open(file), AudioFile::Status::ok);
  EXPECT_EQ(audio.format().subtype, "Signed 24 bit PCM");
}

// The bytes of a small 16-bit mono WAV of `frames` frames.
std::string wavBytes(const TempDir& dir, int frames) {
  const std::string path = dir.file("whole.wav");
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns a string.
  EXPECT_TRUE(test::writeAudio(path, test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, frames)));
  return test::readFile(path).bytes;
}

// `damage` gets its own copy of the WAV bytes and returns the changed ones. It is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct DamagedCase {
  const char* name;
  std::string (*damage)(std::string wav);
  const char* reason;  // a part of the message
};

class DamagedAudio : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedAudio, IsRefusedWithItsReason) {
  const DamagedCase& c = GetParam();
  TempDir dir;
  // 1000 frames of 16-bit mono are 2000 bytes of samples behind a 44-byte header. Cut to 1000
  // bytes, the file keeps 1000 - 44 = 956 of them, the two numbers in the expected message.
  const std::string path = dir.write("bad.wav", c.damage(wavBytes(dir, 1000)));
  InputFile file;
  // Opening the raw file still succeeds; the damage is only found when the audio reader looks at
  // the contents.
  ASSERT_EQ(file.open(path), InputFile::Status::ok);
  AudioFile audio;
  EXPECT_EQ(audio.open(file), AudioFile::Status::invalid);
  EXPECT_NE(audio.error().find(c.reason), std::string::npos) << audio.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAudio,
    testing::Values(DamagedCase{"CutInTheHeader", [](std::string w) { return w.substr(0, 30); }, "data"},
                    DamagedCase{"DataBeyondTheFile", [](std::string w) { return w.substr(0, 1000); },
                                "its header gives 2000 bytes of audio data, the file holds 956 (it is cut short)"},
                    DamagedCase{"NoChannels",
                                [](std::string w) {
                                  // Bytes 22 and 23 are the 16-bit channel count of the WAV
                                  // header, so both are cleared to make it zero.
                                  w[22] = 0;
                                  w[23] = 0;
                                  return w;
                                },
                                "hannel"},
                    DamagedCase{"NotAudioAfterTheTag",
                                [](std::string) { return std::string("RIFF\x10\0\0\0WAVEjunkjunk", 20); }, ""}),
    test::RowName());

TEST(AudioFile, AnEmptyWavHasNoFrames) {
  TempDir dir;
  const std::string path = dir.file("empty.wav");
  ASSERT_TRUE(test::writeAudio(path, AudioFixture{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, {}}));
  InputFile file;
  ASSERT_EQ(file.open(path), InputFile::Status::ok);
  AudioFile audio;
  // No frames is a valid file, not a damaged one: the open succeeds and the first read returns 0.
  ASSERT_EQ(audio.open(file), AudioFile::Status::ok);
  EXPECT_EQ(audio.format().frames, 0);
  double value = 0;
  EXPECT_EQ(audio.read(0, &value, 1), 0u);
}

TEST(AudioFile, AChannelBeyondTheFileReadsNothing) {
  TempDir dir;
  const std::string path = dir.write("one.wav", wavBytes(dir, 10));
  InputFile file;
  ASSERT_EQ(file.open(path), InputFile::Status::ok);
  AudioFile audio;
  ASSERT_EQ(audio.open(file), AudioFile::Status::ok);
  double values[10];
  EXPECT_EQ(audio.read(1, values, 10), 0u);
  EXPECT_EQ(audio.read(-1, values, 10), 0u);
  // Channel 0 exists and channel 1 does not; one bad entry makes the whole request return 0, not
  // just its own output.
  const std::vector<int> beyond{0, 1};
  double more[10];
  const std::vector<double*> two{values, more};
  EXPECT_EQ(audio.read(beyond, two, 10), 0u);
  const std::vector<int> one{0};
  EXPECT_EQ(audio.read(one, two, 10), 0u);  // a channel for each output, no fewer
  // All ten frames are still there, so the refused reads above did not move the position.
  EXPECT_EQ(audio.read(0, values, 10), 10u);
}

struct HeadCase {
  const char* name;
  std::string bytes;
  bool audio;
};

class AudioHead : public testing::TestWithParam<HeadCase> {};

TEST_P(AudioHead, TellsAudioFromText) { EXPECT_EQ(looksLikeAudio(GetParam().bytes), GetParam().audio); }

// Rows with zero bytes inside pass an explicit length, as a plain literal ends at its first zero:
// the Flac row is just the four bytes fLaC, which are enough. RIFF and FORM also need the right
// type at byte 8, where "RIFF values" has "ues". The AIFF literals are split because the A would
// otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioHead,
    testing::Values(HeadCase{"Riff", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), true},
                    HeadCase{"Rifx", std::string("RIFX\0\0\0\x24WAVEfmt ", 16), true},
                    HeadCase{"Rf64", std::string("RF64\xff\xff\xff\xffWAVEds64", 16), true},
                    HeadCase{"W64", std::string("riff\x2e\x91\xcf\x11\xa5\xd6\x28\xdb\x04\xc1\x00\x00", 16), true},
                    HeadCase{"Aiff",
                             std::string("FORM\0\0\0\x20"
                                         "AIFFCOMM",
                                         16),
                             true},
                    HeadCase{"Aifc",
                             std::string("FORM\0\0\0\x20"
                                         "AIFCFVER",
                                         16),
                             true},
                    HeadCase{"Flac", "fLaC\0\0\0\x22", true}, HeadCase{"Ogg", "OggS\0\x02", true},
                    HeadCase{"Caf", "caff\0\x01\0\0", true}, HeadCase{"Au", ".snd\0\0\0\x18", true},
                    HeadCase{"RiffButNotWave", std::string("RIFF\x24\0\0\0AVI LIST", 16), false},
                    HeadCase{"FormButNotAiff",
                             std::string("FORM\0\0\0\x20"
                                         "ILBMBMHD",
                                         16),
                             false},
                    HeadCase{"RiffCut", "RIFF\x24\0", false}, HeadCase{"Empty", "", false},
                    HeadCase{"Text", "time,signal\n0,1\n", false},
                    HeadCase{"TextNamedRiff", "RIFF values\n1\n2\n", false}, HeadCase{"W64Cut", "riff\x2e\x91", false}),
    test::RowName());

}  // namespace
}  // namespace tavelo
