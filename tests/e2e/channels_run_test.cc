// Several channels through the built program: a refused command line says one thing and
// touches nothing, one channel keeps its one-channel file, the streamed and the whole
// reading give the same file, every channel gets its peaks table, many files get one file
// each, and a picture names its channels.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::PrintTo;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

std::string bridge() { return std::string(TAVELO_SOURCE_DIR) + "/examples/bridge.dat"; }
std::string shaker() { return std::string(TAVELO_SOURCE_DIR) + "/examples/shaker.csv"; }

// A table of a time column and three channels, the first of them a broadband input and
// the others responses to it; `preamble` puts an instrument's lines above the names row.
std::string threeChannels(int lines, bool preamble) {
  std::string text =
      preamble ? "Model,XYZ\nSampling Rate,1000\nRecord,1\ntime,force,accel,strain\n" : "time,force,accel,strain\n";
  char buffer[128];
  double previous = 0.0;
  for (int n = 0; n < lines; ++n) {
    const double v = std::sin(12.9898 * n) * 43758.5453;
    const double x = v - std::floor(v) - 0.5;
    std::snprintf(buffer, sizeof buffer, "%.3f,%.17g,%.17g,%.17g\n", n / 1000.0, x, 0.7 * x - 0.4 * previous,
                  0.1 * x + 0.01 * std::sin(0.37 * n));
    text += buffer;
    previous = x;
  }
  return text;
}

std::string analysisOf(const std::vector<std::string>& arguments) {
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  return run.standardOutput;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;  // after INPUT
  std::string message;
};

class ChannelsRefused : public testing::TestWithParam<RefusedCase> {};

// Refused before any file is opened: exit status 2, the one message, no output.
TEST_P(ChannelsRefused, WithOneMessageAndNoFile) {
  TempDir dir;
  std::vector<std::string> arguments = {bridge(), dir.file("out.csv")};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const auto run = runProgram(taveloBinary(), arguments);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError, "tavelo: " + GetParam().message + "; see 'tavelo --help'\n");
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelsRefused,
    testing::Values(
        RefusedCase{"ReferenceAlsoAChannel",
                    {"-c", "2,3", "--reference=2", "-f", "100"},
                    "--reference=2 is also one of --column's channels: the reference is compared with the others, "
                    "not with itself"},
        RefusedCase{"ReferenceWithoutASecondChannel",
                    {"--reference=strain", "-f", "100"},
                    "--reference=strain needs a second channel: -c names the channels compared with it"},
        RefusedCase{"TransferFunctionWithoutReference",
                    {"-c", "2,3", "--estimate=h1", "-f", "100"},
                    "--estimate=h1 needs --reference: it compares each channel with the reference channel"},
        RefusedCase{"UnknownEstimate",
                    {"-c", "2", "--reference=3", "--estimate=h1,phase", "-f", "100"},
                    "invalid value 'h1,phase' for --estimate (a comma list of psd, csd, coherence, h1 and h2)"},
        RefusedCase{"CoherenceOfOneSegment",
                    {"-c", "2", "--reference=3", "--estimate=coherence", "-f", "100"},
                    "--estimate=coherence needs --segment: the coherence of a single segment is 1 at every "
                    "frequency"},
        RefusedCase{"SeveralChannelsInTheLegacyLayout",
                    {"-c", "2-3", "-f", "100", "--format=legacy"},
                    "the legacy layout (--format=legacy) takes one channel; --column names 2 channels: write several "
                    "to an analysis file (--format=csv or --format=tsv)"},
        RefusedCase{"EveryColumnAccurately",
                    {"-c", "all", "-f", "100", "--accurate"},
                    "the legacy layout (--accurate) takes one channel; --column names every column: write several "
                    "to an analysis file (--format=csv or --format=tsv)"},
        RefusedCase{"ColumnNumberTwice",
                    {"-c", "2,3", "-c", "3", "-f", "100"},
                    "invalid value '3' for --column (column 3 is given twice)"}),
    test::RowName());

// A column named twice, or a name the file does not have: the reader's message, naming
// the columns there are, and no file.
TEST(ChannelsRun, NamesTheReaderCannotTakeAreRefusedWithTheNames) {
  TempDir dir;
  const std::string output = dir.file("out.csv");
  auto run = runProgram(taveloBinary(), {bridge(), output, "-c", "strain,strian", "-f", "100"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("no column named \"strian\"; the columns are: time, strain, temperature"),
            std::string::npos)
      << run.standardError;
  EXPECT_FALSE(readFile(output).exists);

  run = runProgram(taveloBinary(), {bridge(), output, "-c", "strain", "--reference=forse", "-f", "100"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("no column named \"forse\""), std::string::npos) << run.standardError;
  EXPECT_FALSE(readFile(output).exists);

  run = runProgram(taveloBinary(), {bridge(), output, "-c", "strain,3,2", "-f", "100"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("column 2"), std::string::npos) << run.standardError;
  EXPECT_FALSE(readFile(output).exists);
}

// -c all with a reference: the reference must be one of the columns read, and leave
// another one to compare with it.
TEST(ChannelsRun, EveryColumnNeedsOneBesideTheReference) {
  TempDir dir;
  const std::string two = dir.write("two.csv", "time,force\n0,1\n0.001,2\n0.002,3\n0.003,1\n");
  auto run = runProgram(taveloBinary(), {two, dir.file("out.csv"), "-c", "all", "-f", "from-column:1",
                                         "--reference=force", "--estimate=h1", "--segment=2"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: a reference needs a second channel\n");
  EXPECT_FALSE(readFile(dir.file("out.csv")).exists);

  run =
      runProgram(taveloBinary(), {bridge(), dir.file("out.csv"), "-c", "all", "-f", "from-column:1", "--reference=1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "tavelo: --reference=1: column 1 is not one of the 2 channels that -c all reads\n");
  EXPECT_FALSE(readFile(dir.file("out.csv")).exists);
}

// One channel without a reference is the one-channel file, however it is named.
TEST(ChannelsRun, OneChannelKeepsTheOneChannelFile) {
  const std::string one = analysisOf({bridge(), "-c", "2", "-f", "100", "--segment=128"});
  EXPECT_EQ(one.rfind("# tool: Tavelo", 0), 0u);
  EXPECT_NE(one.find("\n# column: 2\n# column name: strain\n# unit: um/m\n"), std::string::npos) << one;
  EXPECT_NE(one.find("\nfrequency [Hz],psd [(um/m)^2/Hz],psd_db [dB((um/m)^2/Hz)]\n"), std::string::npos);
  for (const std::vector<std::string>& same :
       std::vector<std::vector<std::string>>{{bridge(), "-c", "2-2", "-f", "100", "--segment=128"},
                                             {bridge(), "-c", "strain", "-f", "100", "--segment=128", "--estimate=psd"},
                                             {bridge(), "--column=2", "-f", "100", "--segment", "128"}}) {
    EXPECT_EQ(analysisOf(same), one) << same[2];
  }
}

// The file of several channels: the description names each channel and the reference,
// the names row has each channel's group in order, and each channel's PSD is the one
// its own one-channel run gives, number for number.
TEST(ChannelsRun, EachChannelsColumnsAreItsOwnRunsNumbers) {
  const std::string both = analysisOf(
      {shaker(), "-c", "tip,middle", "--reference=force", "--estimate=psd,coherence", "-f", "500", "--segment=256"});
  const std::vector<std::string> lines = linesOf(both);
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("# channels: 3"));
  EXPECT_TRUE(has("# channel 1: column 2, name force, unit N"));
  EXPECT_TRUE(has("# channel 2: column 3, name tip, unit m/s^2"));
  EXPECT_TRUE(has("# channel 3: column 4, name middle, unit m/s^2"));
  EXPECT_TRUE(has("# reference: channel 1"));
  EXPECT_TRUE(has("# estimates: psd,coherence"));
  EXPECT_TRUE(has("# title: Shaker test, random force, two accelerometers"));
  EXPECT_TRUE(
      has("frequency [Hz],psd force [N^2/Hz],psd_db force [dB(N^2/Hz)],psd tip [(m/s^2)^2/Hz],"
          "psd_db tip [dB((m/s^2)^2/Hz)],coherence tip [1],psd middle [(m/s^2)^2/Hz],"
          "psd_db middle [dB((m/s^2)^2/Hz)],coherence middle [1]"))
      << both;

  // The rows: frequency, then per channel; the PSD columns as the one-channel runs write them.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#' || line[0] == 'f') continue;
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
      cells.push_back(line.substr(at, comma - at));
    }
    cells.push_back(line.substr(at));
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), 129u);
  const int psdColumn[] = {1, 3, 6};  // force, tip, middle
  const char* names[] = {"force", "tip", "middle"};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(names[c]);
    const std::vector<std::string> own = linesOf(analysisOf({shaker(), "-c", names[c], "-f", "500", "--segment=256"}));
    std::size_t row = 0;
    for (const std::string& line : own) {
      if (line.empty() || line[0] == '#' || line[0] == 'f') continue;
      ASSERT_LT(row, rows.size());
      const std::string mine = rows[row][0] + "," + rows[row][psdColumn[c]] + "," + rows[row][psdColumn[c] + 1];
      EXPECT_EQ(mine, line) << "row " << row;
      ++row;
    }
    EXPECT_EQ(row, rows.size());
  }
  // A coherence is a fraction.
  for (const auto& row : rows) {
    for (const int column : {5, 8}) {
      const double c = std::stod(row[column]);
      EXPECT_GE(c, 0.0);
      EXPECT_LE(c, 1.0 + 1e-12);
    }
  }
}

// Welch's estimate with a given frequency streams the file in blocks; from the preamble's
// rate it reads the whole file first: the same file, byte for byte, also when the text
// spans several of the stream's blocks.
TEST(ChannelsRun, StreamedAndWholeGiveTheSameFile) {
  TempDir dir;
  for (const int lines : {3000, 160000}) {
    SCOPED_TRACE(lines);
    const std::string input = dir.write("in.csv", threeChannels(lines, true));
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"-c", "accel,strain", "--reference=force", "--estimate=psd,csd,coherence,h1,h2", "--segment=512"},
             {"-c", "all", "--segment=300", "--overlap=0", "--average=median"},
             {"-c", "3,4", "--reference=2", "--estimate=h1", "--segment=1000", "--window=flattop",
              "--scaling=spectrum"}}) {
      std::vector<std::string> streamed = {input};
      streamed.insert(streamed.end(), options.begin(), options.end());
      std::vector<std::string> whole = streamed;
      streamed.insert(streamed.end(), {"-f", "1000"});
      whole.insert(whole.end(), {"-f", "from-preamble"});
      const std::string file = analysisOf(streamed);
      EXPECT_NE(file.find("# preamble: 3 lines\n"), std::string::npos);
      EXPECT_EQ(analysisOf(whole), file) << options[1];
    }
  }
}

// A frequency from the time column: a file is read twice, its spacing checked as the
// blocks come and then streamed through Welch; the same text through a pipe is read whole
// first. The files are the same but for the input's name, and so is a refusal.
TEST(ChannelsRun, ATimeColumnStreamsAsTheWholeInputReads) {
  TempDir dir;
  const std::string even = threeChannels(160000, false);
  std::string uneven = even;
  uneven.replace(uneven.find("\n100.000,") + 1, 7, "100.002");
  for (const std::string* text : {&even, static_cast<const std::string*>(&uneven)}) {
    const std::string& content = *text;
    const std::string input = dir.write("in.csv", content);
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {"-c", "all", "-f", "from-column:time", "--segment=512"},
             {"-c", "accel,strain", "--reference=force", "--estimate=psd,csd", "-f", "from-column:1", "--segment=1000"},
             {"-c", "3", "-f", "from-column:time", "--segment=256", "--spectrogram"}}) {
      std::vector<std::string> fromFile = {input};
      fromFile.insert(fromFile.end(), options.begin(), options.end());
      std::vector<std::string> fromPipe = fromFile;
      fromPipe[0] = "-";
      const auto file = runProgram(taveloBinary(), fromFile);
      const auto pipe = runProgram(taveloBinary(), fromPipe, [&] { return test::pipeInto(0, content); });
      EXPECT_EQ(file.exitStatus, pipe.exitStatus) << options[1];
      std::string piped = pipe.standardOutput;
      if (const std::size_t name = piped.find("# input: -\n"); name != std::string::npos) {
        piped.replace(name, std::string("# input: -\n").size(), "# input: " + input + "\n");
      }
      EXPECT_TRUE(file.standardOutput == piped) << options[1] << ": the files differ";
      EXPECT_EQ(file.standardError, pipe.standardError) << options[1];
      if (text == &uneven) {
        EXPECT_NE(file.standardError.find("the spacing of column 1 (\"time\") varies"), std::string::npos)
            << file.standardError;
      } else {
        EXPECT_NE(file.standardOutput.find("# sampling frequency [Hz]: "), std::string::npos);
      }
    }
  }
}

// --peaks: a table per channel, each line led by its channel's name, the reference's
// first; each channel's peaks are those of its own one-channel run.
TEST(ChannelsRun, PeaksPerChannel) {
  TempDir dir;
  const auto run = runProgram(taveloBinary(), {shaker(), dir.file("out.csv"), "-c", "tip,middle", "--reference=force",
                                               "--estimate=h1", "-f", "500", "--segment=256", "--peaks=3"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::vector<std::string> lines = linesOf(run.standardOutput);
  ASSERT_EQ(lines.size(), 12u) << run.standardOutput;
  EXPECT_EQ(lines[0], "# channel\tfrequency [Hz]\tpsd [N^2/Hz]\tpsd_db [dB(N^2/Hz)]");
  EXPECT_EQ(lines[4], "# channel\tfrequency [Hz]\tpsd [(m/s^2)^2/Hz]\tpsd_db [dB((m/s^2)^2/Hz)]");
  const char* names[] = {"force", "tip", "middle"};
  for (int c = 0; c < 3; ++c) {
    const auto own = runProgram(taveloBinary(), {shaker(), "-c", names[c], "-f", "500", "--segment=256", "--peaks=3"});
    const std::vector<std::string> ownLines = linesOf(own.standardOutput);
    ASSERT_EQ(ownLines.size(), 4u);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(lines[4 * c + k], std::string(names[c]) + "\t" + ownLines[k]);
  }
  EXPECT_TRUE(readFile(dir.file("out.csv")).exists);
}

// --output-dir: one file per input, its channels as columns, the same file as a run of
// that input alone.
TEST(ChannelsRun, ManyFilesGetOneFileEach) {
  TempDir dir;
  const std::string a = dir.write("a.csv", threeChannels(2000, false));
  const std::string b = dir.write("b.csv", threeChannels(3000, false));
  const std::vector<std::string> options = {"-c", "accel,strain", "--reference=force", "--estimate=csd",
                                            "-f", "1000",         "--segment=256"};
  std::vector<std::string> many = {"--output-dir=" + dir.file("out"), a, b};
  many.insert(many.end(), options.begin(), options.end());
  const auto run = runProgram(taveloBinary(), many);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  for (const std::string& input : {a, b}) {
    std::vector<std::string> alone = {input};
    alone.insert(alone.end(), options.begin(), options.end());
    const std::string name = std::filesystem::path(input).stem().string();
    EXPECT_EQ(readFile(dir.file("out/" + name + ".csv")).bytes, analysisOf(alone)) << name;
  }
}

// --plot: one figure; the legend names the channels, H1 makes a Bode plot of magnitude
// and phase, coherence an axis from 0 to 1.
TEST(ChannelsRun, PictureNamesTheChannels) {
  TempDir dir;
  const std::string psd = dir.file("psd.svg");
  auto run = runProgram(taveloBinary(), {shaker(), "-c", "2-4", "-f", "500", "--segment=256", "--plot=" + psd, "-o",
                                         dir.file("psd.csv")});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string psdPicture = readFile(psd).bytes;
  // Units that differ go with the names.
  for (const char* name : {">force [N^2/Hz]<", ">tip [(m/s^2)^2/Hz]<", ">middle [(m/s^2)^2/Hz]<"}) {
    EXPECT_NE(psdPicture.find(name), std::string::npos) << name;
  }

  const std::string bode = dir.file("h1.svg");
  run = runProgram(taveloBinary(), {shaker(), "-c", "tip,middle", "--reference=force", "--estimate=coherence,h1", "-f",
                                    "500", "--segment=256", "--plot=" + bode, "-o", dir.file("h1.csv")});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string bodePicture = readFile(bode).bytes;
  EXPECT_NE(bodePicture.find(">tip<"), std::string::npos);
  EXPECT_NE(bodePicture.find(">middle<"), std::string::npos);
  EXPECT_EQ(bodePicture.find(">force"), std::string::npos) << "the reference is no trace of its own";
  EXPECT_NE(bodePicture.find("deg"), std::string::npos);

  const std::string coherence = dir.file("coherence.svg");
  run = runProgram(taveloBinary(), {shaker(), "-c", "tip", "--reference=force", "--estimate=coherence", "-f", "500",
                                    "--segment=256", "--plot=" + coherence, "-o", dir.file("coherence.csv")});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(readFile(coherence).bytes.find("oherence"), std::string::npos);
  EXPECT_NE(readFile(coherence).bytes, bodePicture);
}

// The value rows of an analysis file, each cut at its commas.
std::vector<std::vector<std::string>> rowsOf(const std::string& file) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : linesOf(file)) {
    if (line.empty() || line[0] == '#' || line[0] == 'f') continue;
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
      cells.push_back(line.substr(at, comma - at));
    }
    cells.push_back(line.substr(at));
    rows.push_back(cells);
  }
  return rows;
}

// An audio file's channels in one pass, streamed through Welch or whole for the
// periodogram: each channel's PSD is its one-channel run's, and the file describes the
// audio input as the one-channel file does.
TEST(ChannelsRun, AudioChannelsAreTheirOneChannelRuns) {
  const std::string fan = std::string(TAVELO_SOURCE_DIR) + "/examples/fan.wav";
  const auto probe = runProgram(taveloBinary(), {fan, "-c", "1", "--segment=1024"});
  if (probe.standardError.find("this build reads text data files only") != std::string::npos) {
    GTEST_SKIP() << "a build without audio";
  }
  for (const std::string segment : {"--segment=1024", "--window=hann"}) {
    const std::vector<std::string> estimate = {segment};
    const std::vector<std::string> both = {
        fan,     "-c",
        "ch2",   "--reference=1",
        segment, segment == "--window=hann" ? "--estimate=psd,h1" : "--estimate=psd,coherence"};
    const std::string file = analysisOf(both);
    EXPECT_NE(file.find("\n# channel 1: column 1, name ch1, unit FS\n# channel 2: column 2, name ch2, unit FS\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("\n# input channels: 2\n"), std::string::npos);
    const auto rows = rowsOf(file);
    for (const int channel : {1, 2}) {
      std::vector<std::string> alone = {fan, "-c", std::to_string(channel), "--format=csv"};
      alone.insert(alone.end(), estimate.begin(), estimate.end());
      const auto own = rowsOf(analysisOf(alone));
      ASSERT_EQ(own.size(), rows.size());
      for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::size_t at = channel == 1 ? 1 : 3;
        ASSERT_EQ(own[k].size(), 3u);
        EXPECT_EQ(rows[k][at], own[k][1]) << "channel " << channel << " row " << k;
        EXPECT_EQ(rows[k][at + 1], own[k][2]) << "channel " << channel << " row " << k;
      }
    }
  }
  const auto beyond = runProgram(taveloBinary(), {fan, "-c", "1,3", "--segment=1024"});
  EXPECT_EQ(beyond.exitStatus, 1);
  EXPECT_EQ(beyond.standardError, "tavelo: " + fan + ": column 3 is beyond the audio file's 2 channels\n");
}

// -c all: every column but the time column, the reference among them taken out and put
// first.
TEST(ChannelsRun, EveryColumnButTheTimeColumn) {
  const std::string all = analysisOf(
      {shaker(), "-c", "all", "-f", "from-column:time", "--reference=force", "--estimate=h1", "--segment=256"});
  EXPECT_NE(all.find("\n# channels: 3\n# channel 1: column 2, name force, unit N\n# channel 2: column 3, name tip, "
                     "unit m/s^2\n# channel 3: column 4, name middle, unit m/s^2\n"),
            std::string::npos)
      << all;
  const std::string listed =
      analysisOf({shaker(), "-c", "3,4", "-f", "from-column:1", "--reference=2", "--estimate=h1", "--segment=256"});
  EXPECT_EQ(all, listed);
}

}  // namespace
}  // namespace tavelo
