// Audio files through the built program: every container and subtype gives the analysis
// file that the same samples written as text give with the same options, byte for byte
// apart from the lines that describe the input; a calibrated tone reads its level; a
// damaged file, a frequency that differs from the file's and the inputs that need a
// frequency each get one message; a WAV on a pipe reads as the file does.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/audio_fixture.h"
#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::AudioFixture;
using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// The analysis file without the lines that describe where the samples came from.
std::string withoutInputLines(const std::string& file) {
  std::istringstream in(file);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // The first prefix also covers "# input channels: " and "# input duration [s]: ", so a test
    // that cares about those lines has to look for them itself.
    if (line.starts_with("# input") || line.starts_with("# full scale:")) continue;
    out += line + "\n";
  }
  return out;
}

// The fixture's samples as a text file with the channels' names and units, each value
// times `scale`, written so that it reads back to the same double.
std::string asText(const AudioFixture& fixture, double scale, const std::string& unit) {
  // The two header lines carry names and units, for a stereo file "C: ch1 ch2" and "U: FS FS". The
  // names must be the ones the program gives an audio file's channels, or selecting by name and
  // the column name line would differ.
  std::string text = "C:";
  std::string units = "U:";
  for (int c = 1; c <= fixture.channels; ++c) {
    text += " ch" + std::to_string(c);
    units += " " + unit;
  }
  text += "\n" + units + "\n";
  const std::vector<double> values = test::fullScaleValues(fixture);
  char number[40];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(number, sizeof number, "%.17g", values[i] * scale);
    text += number;
    // The values are interleaved by channel. For two channels i = 0 ends in a blank and i = 1,
    // where 2 % 2 is 0, in a line feed, so each frame becomes one line.
    text += (i + 1) % static_cast<std::size_t>(fixture.channels) == 0 ? '\n' : ' ';
  }
  return text;
}

struct SameAsTextCase {
  const char* name;
  int format;
  int channels;
  std::vector<std::string> options;  // the column, the estimate, the calibration
};

class AudioSameAsText : public testing::TestWithParam<SameAsTextCase> {};

// Writes the same samples as audio and as text, runs the program on both and compares the analysis
// files. The audio run has to find the frequency and the channel names by itself, while the text
// run is told them.
TEST_P(AudioSameAsText, GivesTheTextsAnalysisFile) {
  const SameAsTextCase& c = GetParam();
  TempDir dir;
  // 2500 frames at 8000 Hz last 0.3125 s, the duration looked for below.
  const AudioFixture fixture = test::patternFixture(c.format, c.channels, 8000, 2500);
  // The name has no extension, so it gives the program no hint of the kind of file.
  const std::string sound = dir.file("sound");
  ASSERT_TRUE(test::writeAudio(sound, fixture));
  double scale = 1.0;
  std::string unit = "FS";
  for (const std::string& option : c.options) {
    // 14 and 7 are the lengths of "--calibration=" and "--unit=", so what is left is the value.
    if (option.starts_with("--calibration=")) scale = std::stod(option.substr(14));
    if (option.starts_with("--unit=")) unit = option.substr(7);
  }
  const std::string text = dir.write("sound.txt", asText(fixture, scale, unit));

  std::vector<std::string> audioArguments = {sound, "-o", dir.file("audio.csv")};
  std::vector<std::string> textArguments = {text, "-o", dir.file("text.csv"), "-f", "8000"};
  for (const std::string& option : c.options) {
    audioArguments.push_back(option);
    // The program refuses both options for a text input, and the samples there are already scaled.
    if (!option.starts_with("--calibration=") && !option.starts_with("--unit=")) textArguments.push_back(option);
  }
  if (std::none_of(c.options.begin(), c.options.end(),
                   [](const std::string& o) { return o.starts_with("--format"); })) {
    audioArguments.push_back("--format=csv");
    textArguments.push_back("--format=csv");
  }
  const auto fromAudio = runProgram(taveloBinary(), audioArguments);
  ASSERT_EQ(fromAudio.exitStatus, 0) << fromAudio.standardError;
  const auto fromText = runProgram(taveloBinary(), textArguments);
  ASSERT_EQ(fromText.exitStatus, 0) << fromText.standardError;
  const std::string audioFile = readFile(dir.file("audio.csv")).bytes;
  EXPECT_EQ(withoutInputLines(audioFile), withoutInputLines(readFile(dir.file("text.csv")).bytes));
  // withoutInputLines has removed these lines from the comparison, so they are checked here.
  EXPECT_NE(audioFile.find("# input channels: " + std::to_string(c.channels) + "\n"), std::string::npos);
  EXPECT_NE(audioFile.find("# input duration [s]: 0.3125\n"), std::string::npos) << audioFile.substr(0, 400);
  EXPECT_NE(audioFile.find("# full scale: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioSameAsText,
    testing::Values(
        SameAsTextCase{"Pcm16Periodogram", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {"-c", "1"}},
        SameAsTextCase{"Pcm16StereoSpectrogram", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {"-c", "2", "--spectrogram"}},
        SameAsTextCase{"FloatSpectrogramMagnitudeTsv",
                       SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                       1,
                       {"-c", "1", "--spectrogram", "--mode=magnitude", "--format=tsv"}},
        SameAsTextCase{"Pcm24Welch", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, {"-c", "1", "--segment=256"}},
        SameAsTextCase{"FloatStereoSecondChannel", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, {"-c", "2", "--window=hann"}},
        SameAsTextCase{
            "ChannelByName", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {"-c", "ch2", "--segment=512", "--scaling=spectrum"}},
        SameAsTextCase{
            "FlacMedian", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, {"-c", "1", "--segment=300", "--average=median"}},
        SameAsTextCase{"Rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, {"-c", "2", "--detrend=linear"}},
        SameAsTextCase{"CalibratedWelch",
                       SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                       1,
                       {"-c", "1", "--segment=400", "--calibration=94.3", "--unit=Pa"}},
        SameAsTextCase{"CalibratedPeriodogramTsv",
                       SF_FORMAT_WAVEX | SF_FORMAT_PCM_32,
                       2,
                       {"-c", "1", "--format=tsv", "--calibration=0.5", "--unit=m/s^2"}}),
    test::RowName());

// A 1 kHz tone of amplitude 0.5 of full scale on a bin, calibrated at 94.3 Pa per full
// scale: its power is (0.5 * 94.3)^2 / 2, its level 0.5 * 94.3 / sqrt(2) Pa.
TEST(AudioRun, ACalibratedToneReadsItsLevel) {
  TempDir dir;
  // Samples stored as doubles keep the sine free of the rounding to integer steps that a PCM
  // subtype would bring; the tolerance of 1e-9 below leaves no room for it.
  AudioFixture tone{SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 48000, {}};
  // 4800 samples at 48000 Hz are 0.1 s: the bins are 10 Hz apart, the tone makes 100 whole periods
  // and falls on bin 100, so no power leaks into its neighbours.
  for (int i = 0; i < 4800; ++i) tone.samples.push_back(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000.0));
  const std::string path = dir.file("tone.wav");
  ASSERT_TRUE(test::writeAudio(path, tone));
  // Without an output path the analysis goes to standard output. The spectrum scaling makes the
  // row a power in Pa^2 rather than a density per Hz, as the level needs.
  const auto run = runProgram(
      taveloBinary(), {path, "-c", "1", "--scaling=spectrum", "--calibration=94.3", "--unit=Pa", "--detrend=none"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("# unit: Pa\n"), std::string::npos);
  EXPECT_NE(run.standardOutput.find("# full scale: 94.3 Pa\n"), std::string::npos);
  EXPECT_NE(run.standardOutput.find("frequency [Hz],power [Pa^2],"), std::string::npos);
  const std::size_t row = run.standardOutput.find("\n1000,");
  ASSERT_NE(row, std::string::npos);
  // 6 is the length of "\n1000,"; stod reads the power from there and stops at the next comma. The
  // value is about 1111.56 Pa^2, whose root is the expected 47.15 / sqrt(2), about 33.34 Pa.
  const double power = std::stod(run.standardOutput.substr(row + 6));
  EXPECT_NEAR(std::sqrt(power), 0.5 * 94.3 / std::sqrt(2.0), 1e-9);
}

// The bytes of a 16-bit WAV of 1000 frames at 8000 Hz.
std::string wavBytes(const TempDir& dir, int channels) {
  const std::string path = dir.file("whole.wav");
  // The function returns a value, which rules out ASSERT_TRUE: googletest allows its fatal
  // assertions in void functions only.
  EXPECT_TRUE(test::writeAudio(path, test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 8000, 1000)));
  return readFile(path).bytes;
}

struct RefusedCase {
  const char* name;
  std::string (*file)(const TempDir& dir);  // the input's bytes
  std::vector<std::string> options;
  const char* message;  // after "tavelo: INPUT"
};

class AudioRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(AudioRefused, WithOneMessage) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  // Each input is named in.wav, the text ones too, so their message shows that the content decides
  // and not the name.
  const std::string input = dir.write("in.wav", c.file(dir));
  std::vector<std::string> arguments = {input, "-o", dir.file("out.csv")};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: " + input + c.message + "\n");
  EXPECT_FALSE(readFile(dir.file("out.csv")).exists);
}

std::string mono(const TempDir& dir) { return wavBytes(dir, 1); }

// The numbers in DataBeyondTheFile come from mono: 1000 frames of 2 bytes are the 2000 the header
// gives, and the first 1000 bytes less a 44-byte header leave 956. The cut at 30 falls before the
// data chunk's marker, which begins at byte 36.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioRefused,
    testing::Values(
        RefusedCase{"CutInTheHeader",
                    [](const TempDir& d) { return mono(d).substr(0, 30); },
                    {"-c1", "--format=csv"},
                    " cannot be read as an audio file: Error in WAV file. No 'data' chunk marker."},
        RefusedCase{"DataBeyondTheFile",
                    [](const TempDir& d) { return mono(d).substr(0, 1000); },
                    {"-c1", "--format=csv"},
                    " cannot be read as an audio file: its header gives 2000 bytes of audio data, the file holds 956 "
                    "(it is cut short)"},
        RefusedCase{"Empty",
                    [](const TempDir& d) {
                      // A WAV with a header and no frames: the expected message is about the lack
                      // of samples, not about a file that cannot be read.
                      EXPECT_TRUE(test::writeAudio(d.file("e.wav"),
                                                   AudioFixture{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, {}}));
                      return readFile(d.file("e.wav")).bytes;
                    },
                    {"-c1", "--segment=8"},
                    ": the audio file holds no samples"},
        RefusedCase{"NoChannels",
                    [](const TempDir& d) {
                      std::string w = mono(d);
                      // In a plain WAV header bytes 22 and 23 hold the channel count, low byte
                      // first; clearing both makes it zero.
                      w[22] = w[23] = 0;
                      return w;
                    },
                    {"-c1", "--format=csv"},
                    " cannot be read as an audio file: Channel count is zero."},
        RefusedCase{"FrequencyDiffers",
                    mono,
                    {"-c1", "-f", "44100", "--format=csv"},
                    ": the frequency given, 44100 Hz, differs from the audio file's sampling frequency, 8000 Hz"},
        RefusedCase{"ChannelBeyond",
                    [](const TempDir& d) { return wavBytes(d, 2); },
                    {"-c3", "--format=csv"},
                    ": column 3 is beyond the audio file's 2 channels"},
        RefusedCase{"ChannelName",
                    [](const TempDir& d) { return wavBytes(d, 2); },
                    {"-c", "left", "--format=csv"},
                    ": no channel named \"left\"; the audio file has 2 channels, ch1 to ch2"},
        RefusedCase{"TimeColumn",
                    mono,
                    {"-c1", "-f", "from-column:1", "--format=csv"},
                    " is an audio file of 8000 Hz: it has no time column to take the frequency from"},
        RefusedCase{"TextWithoutFrequency",
                    [](const TempDir&) { return std::string("1\n2\n3\n4\n"); },
                    {"-c1", "--format=csv"},
                    " is text and has no sampling frequency of its own: give -f HZ or -f from-column:COLUMN"},
        RefusedCase{"TextWithoutFrequencyWelch",
                    [](const TempDir&) { return std::string("1\n2\n3\n4\n"); },
                    {"-c1", "--segment=2"},
                    " is text and has no sampling frequency of its own: give -f HZ or -f from-column:COLUMN"}),
    test::RowName());

// The input has to be looked at before it is known to be text, so this ends with status 1, unlike
// the option errors of the next test.
TEST(AudioRun, CalibrationOfATextIsRefused) {
  TempDir dir;
  const std::string input = dir.write("in.txt", "1\n2\n3\n4\n");
  const auto run = runProgram(taveloBinary(), {input, "-c1", "-f8", "--calibration=2", "--unit=V", "--format=csv"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "tavelo: --calibration and --unit scale an audio file's samples; " + input + " is text\n");
}

// No in.wav is written here and the status is 2, not the 1 of a refused input: the options alone
// decide. The third case gives both options, and a calibration of 0 is refused by itself.
TEST(AudioRun, CalibrationAndUnitNeedEachOther) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"in.wav", "-c1", "--calibration=2"},
        std::vector<std::string>{"in.wav", "-c1", "--unit=Pa"},
        std::vector<std::string>{"in.wav", "-c1", "--calibration=0", "--unit=Pa"}}) {
    const auto run = runProgram(taveloBinary(), arguments);
    EXPECT_EQ(run.exitStatus, 2) << arguments[2];
    EXPECT_NE(run.standardError.find("--"), std::string::npos);
  }
}

TEST(AudioRun, TheFilesOwnFrequencyGivenAgainIsAccepted) {
  TempDir dir;
  const std::string input = dir.write("in.wav", wavBytes(dir, 1));
  const auto run = runProgram(taveloBinary(), {input, "-c1", "-f", "8000", "--format=csv"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("# sampling frequency [Hz]: 8000\n"), std::string::npos);
}

// Audio files on standard input, read as a stream, give the file's analysis: larger than
// the bytes a stream keeps to read again, which the library's look past the data chunk
// must not consume.
TEST(AudioRun, OnAPipeReadsAsTheFileDoes) {
  for (const int format :
       {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_RF64 | SF_FORMAT_FLOAT,
        SF_FORMAT_W64 | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_24}) {
    // One estimate averages segments and the other takes the whole signal at once, so both are run
    // on a stream.
    for (const char* estimate : {"--segment=128", "--window=hann"}) {
      TempDir dir;
      const std::string path = dir.file("sound");
      ASSERT_TRUE(test::writeAudio(path, test::patternFixture(format, 2, 8000, 40000)));
      const std::string bytes = readFile(path).bytes;
      const auto fromFile = runProgram(taveloBinary(), {path, "-c2", estimate});
      ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
      // The callback feeds the bytes into descriptor 0 of the run, and "-" names it as the input.
      // `bytes` is captured by reference and has to outlive the call.
      const auto fromPipe =
          runProgram(taveloBinary(), {"-", "-c2", estimate}, [&] { return test::pipeInto(0, bytes); });
      ASSERT_EQ(fromPipe.exitStatus, 0) << fromPipe.standardError;
      EXPECT_NE(fromPipe.standardOutput.find("# input: -\n"), std::string::npos);
      EXPECT_EQ(withoutInputLines(fromPipe.standardOutput), withoutInputLines(fromFile.standardOutput))
          << estimate << " " << format;
      EXPECT_NE(fromPipe.standardOutput.find("# samples used: "), std::string::npos);
    }
  }
}

// A WAV with a chunk before its data (a recorder's JUNK or LIST), on a pipe: the library
// reads over it, and nothing after the data is looked for.
TEST(AudioRun, OnAPipeAChunkBeforeTheDataIsReadOver) {
  TempDir dir;
  const std::string plain = wavBytes(dir, 2);
  // A chunk is its name, a 4-byte size with the low byte first, and the content: 0x88 0x13 is
  // 0x1388 = 5000. The explicit length 4 keeps the two zero bytes, at which a C string would end.
  // 5000 is even, so no padding byte follows.
  std::string junk = "JUNK" + std::string("\x88\x13\0\0", 4) + std::string(5000, '\0');
  // The first 12 bytes of the plain file, "RIFF", the size and "WAVE", are written anew, because
  // the size has to count the added chunk.
  std::string body = "WAVE" + junk + plain.substr(12);
  // The RIFF size counts what follows it: "WAVE" is 4 bytes, the added chunk 5008 and the rest of
  // the plain file 4032, together 9044 or 0x2354, which the loop writes as 54 23 00 00.
  const std::uint32_t size = static_cast<std::uint32_t>(body.size());
  std::string wav = "RIFF";
  for (int i = 0; i < 4; ++i) wav += static_cast<char>((size >> (8 * i)) & 0xff);
  wav += body;
  const std::string path = dir.write("junk.wav", wav);
  const auto fromFile = runProgram(taveloBinary(), {path, "-c2", "--format=csv"});
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
  const auto fromPipe =
      runProgram(taveloBinary(), {"-", "-c2", "--format=csv"}, [&] { return test::pipeInto(0, wav); });
  ASSERT_EQ(fromPipe.exitStatus, 0) << fromPipe.standardError;
  EXPECT_EQ(withoutInputLines(fromPipe.standardOutput), withoutInputLines(fromFile.standardOutput));
  // All 1000 frames are used, so the added chunk neither shortened the data nor was taken for
  // samples.
  EXPECT_NE(fromFile.standardOutput.find("# samples used: 1000\n"), std::string::npos);
}

// Many audio files in one run need no -f: each takes its own.
TEST(AudioRun, ManyFilesTakeTheirOwnFrequencies) {
  TempDir dir;
  ASSERT_TRUE(
      test::writeAudio(dir.file("a.wav"), test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800)));
  // The second frequency differs from the first, so a run that kept one file's frequency for the
  // next would fail. The results are named after the inputs, a.wav giving a.csv, so the names
  // before the extension differ as well.
  ASSERT_TRUE(
      test::writeAudio(dir.file("b.flac"), test::patternFixture(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 11025, 800)));
  const auto run = runProgram(taveloBinary(), {"--output-dir=" + dir.file("out"), "-c1", "--format=csv",
                                               dir.file("a.wav"), dir.file("b.flac")});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(readFile(dir.file("out/a.csv")).bytes.find("# sampling frequency [Hz]: 8000\n"), std::string::npos);
  EXPECT_NE(readFile(dir.file("out/b.csv")).bytes.find("# sampling frequency [Hz]: 11025\n"), std::string::npos);
}

}  // namespace
}  // namespace tavelo
