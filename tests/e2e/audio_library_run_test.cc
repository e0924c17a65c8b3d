// The audio library through the built program: a run of text files maps neither the
// library nor any of its codecs, from the start to the end of the run, while a run of an
// audio file opens it and reads the file.

#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/audio_fixture.h"
#include "tests/support/named_case.h"
#include "tests/support/loader_report.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

using test::tenLines;

// The run with the loader reporting every library it maps.
test::LoaderReport runReporting(const std::vector<std::string>& arguments, const std::string& folder) {
  return test::runReporting(taveloBinary(), arguments, folder);
}

// The audio library, or one of the codecs it brings with it, that `text` names.
std::string audioNamed(const std::string& text) {
  return test::firstNamed(text, {"libsndfile", "libFLAC", "libvorbis", "libopus", "libogg", "libmpg123", "libmp3lame"});
}

struct TextRun {
  const char* name;
  std::vector<std::string> arguments;  // "IN" stands for the input, "OUT/" for the folder
};

class TextRunLibraries : public testing::TestWithParam<TextRun> {};

TEST_P(TextRunLibraries, MapNoAudioLibrary) {
  TempDir dir;
  const std::string in = dir.write("ten.dat", tenLines());
  const std::vector<std::string> arguments = test::filledArguments(GetParam().arguments, in, dir.path().string());
  const test::LoaderReport report = runReporting(arguments, dir.file("loader"));
  ASSERT_EQ(report.run.exitStatus, 0) << report.run.standardError;
  EXPECT_NE(report.libraries.find("libc.so"), std::string::npos) << "no report of the loader";
  EXPECT_EQ(audioNamed(report.libraries), "") << report.libraries;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TextRunLibraries,
    testing::Values(TextRun{"Version", {"--version"}}, TextRun{"Legacy", {"IN", "OUT/out.txt", "2", "1000", "x"}},
                    TextRun{"Analysis", {"IN", "-o", "OUT/out.csv", "-c", "2", "-f", "1000"}},
                    TextRun{"AnalysisWithPicture",
                            {"IN", "-o", "OUT/out.csv", "-c", "2", "-f", "1000", "--plot=OUT/out.svg"}},
                    TextRun{"ManyFiles", {"--output-dir=OUT/many", "-c", "2", "-f", "1000", "--plot=svg", "IN"}}),
    test::RowName());

// The audio input opens the library when it comes, and is read: the run that needs it
// has it, and says the file's frequency in its analysis file.
TEST(AudioLibraryRun, AnAudioInputOpensTheLibrary) {
  TempDir dir;
  const std::string wav = dir.file("tone.wav");
  ASSERT_TRUE(writeAudio(wav, test::patternFixture(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 256)));
  const std::string out = dir.file("tone.csv");
  const test::LoaderReport report = runReporting({wav, "-o", out, "-c", "1"}, dir.file("loader"));
  ASSERT_EQ(report.run.exitStatus, 0) << report.run.standardError;
  EXPECT_NE(report.libraries.find("libsndfile.so.1"), std::string::npos) << report.libraries;
  EXPECT_NE(readFile(out).bytes.find("8000"), std::string::npos) << readFile(out).bytes;
}

}  // namespace
}  // namespace tavelo
