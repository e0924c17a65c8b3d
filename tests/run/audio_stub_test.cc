// The build without the audio library: its stub, linked here ahead of the library's
// reader, refuses an audio file with one message, and a text file reads as in every build.

#include <string>

#include <gtest/gtest.h>

#include "input/audio_file.h"
#include "run/analysis_run.h"
#include "run/message_sink.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

AnalysisRequest requestFor(const std::string& input, const std::string& output) {
  AnalysisRequest request;
  request.inputPath = input;
  request.outputPath = output;
  request.reading.column.number = 1;
  request.spectral = periodogramDefaults();
  return request;
}

TEST(AudioStub, AnAudioFileIsRefusedSayingTheBuildReadsTextOnly) {
  EXPECT_FALSE(audioAvailable());
  test::TempDir dir;
  // A 16-bit mono WAV of four samples at 8 kHz.
  const std::string wav =
      std::string("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 36) +
      std::string("data\x08\0\0\0\x01\0\x02\0\x03\0\x04\0", 16);
  const std::string input = dir.write("rec.wav", wav);
  RecordingSink sink;
  EXPECT_EQ(runAnalysis(requestFor(input, dir.file("out.csv")), sink), 1);
  EXPECT_EQ(sink.messages,
            std::vector<std::string>{input + " is an audio file; this build reads text data files only"});
  EXPECT_FALSE(test::readFile(dir.file("out.csv")).exists);

  // Every channel, or several, are refused alike.
  AnalysisRequest every = requestFor(input, dir.file("out.csv"));
  every.reading.column = {};
  every.reading.allColumns = true;
  RecordingSink again;
  EXPECT_EQ(runAnalysis(every, again), 1);
  EXPECT_EQ(again.messages, sink.messages);
}

TEST(AudioStub, TextReadsAsEver) {
  test::TempDir dir;
  AnalysisRequest request = requestFor(dir.write("in.txt", "1\n2\n3\n4\n"), dir.file("out.csv"));
  request.frequency = 8.0;
  RecordingSink sink;
  EXPECT_EQ(runAnalysis(request, sink), 0);
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_NE(test::readFile(dir.file("out.csv")).bytes.find("# samples used: 4\n"), std::string::npos);
}

}  // namespace
}  // namespace tavelo
