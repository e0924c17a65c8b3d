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

// The audio library and the codecs it brings with it.
constexpr const char* kAudioNames[] = {"libsndfile", "libFLAC",   "libvorbis", "libopus",
                                       "libogg",     "libmpg123", "libmp3lame"};

std::string tenLines() {
  std::string text = "T: ten\nC: t v\nU: s V\n";
  for (int i = 0; i < 10; ++i) text += std::to_string(i) + " " + std::to_string((i * 7) % 5 - 2) + "\n";
  return text;
}

struct LoaderReport {
  test::ProgramResult run;
  std::string libraries;  // the loader's lines, of every process of the run
};

// The run with the dynamic loader reporting every library it maps, at the start and
// later, into `folder`.
LoaderReport runReporting(const std::vector<std::string>& arguments, const std::string& folder) {
  fs::create_directories(folder);
  LoaderReport report;
  report.run = runProgram(taveloBinary(), arguments, [&] {
    return setenv("LD_DEBUG", "files", 1) == 0 && setenv("LD_DEBUG_OUTPUT", (folder + "/loader").c_str(), 1) == 0;
  });
  for (const auto& entry : fs::directory_iterator(folder)) report.libraries += readFile(entry.path().string()).bytes;
  return report;
}

std::string audioNamed(const std::string& text) {
  for (const char* name : kAudioNames) {
    if (text.find(name) != std::string::npos) return name;
  }
  return {};
}

struct TextRun {
  const char* name;
  std::vector<std::string> arguments;  // "IN" stands for the input, "OUT/" for the folder
};

class TextRunLibraries : public testing::TestWithParam<TextRun> {};

TEST_P(TextRunLibraries, MapNoAudioLibrary) {
  TempDir dir;
  const std::string in = dir.write("ten.dat", tenLines());
  std::vector<std::string> arguments;
  for (std::string argument : GetParam().arguments) {
    if (argument == "IN") argument = in;
    if (const std::size_t at = argument.find("OUT/"); at != std::string::npos) {
      argument.replace(at, 4, dir.path().string() + "/");
    }
    arguments.push_back(argument);
  }
  const LoaderReport report = runReporting(arguments, dir.file("loader"));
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
  const LoaderReport report = runReporting({wav, "-o", out, "-c", "1"}, dir.file("loader"));
  ASSERT_EQ(report.run.exitStatus, 0) << report.run.standardError;
  EXPECT_NE(report.libraries.find("libsndfile.so.1"), std::string::npos) << report.libraries;
  EXPECT_NE(readFile(out).bytes.find("8000"), std::string::npos) << readFile(out).bytes;
}

}  // namespace
}  // namespace tavelo
