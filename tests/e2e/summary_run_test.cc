// The campaign summary through the built program: one row per input in input order, its
// figures checked against numpy's reading of the input and the run's own analysis file,
// failed inputs kept with their messages; the same bytes at any thread count; and the
// merge of parts equal to the summary of the whole, refusing parts that do not fit.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/python_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using test::ProgramResult;
using test::readFile;
using test::runProgram;
using test::sourceFile;
using test::taveloBinary;
using test::TempDir;

// Two columns, time and value: tones at `tones` (hertz, amplitude) sampled at 1000 Hz,
// with a small deterministic ripple so that no bin is exactly zero.
std::string toneFile(std::size_t lines, const std::vector<std::pair<double, double>>& tones) {
  std::string text;
  char line[96];
  for (std::size_t n = 0; n < lines; ++n) {
    const double t = static_cast<double>(n) / 1000.0;
    double x = 0.25 + 1e-3 * std::sin(0.7 * static_cast<double>(n * n % 1009));
    for (const auto& [f, a] : tones) x += a * std::sin(2.0 * M_PI * f * t);
    std::snprintf(line, sizeof line, "%.9g\t%.12g\n", t, x);
    text += line;
  }
  return text;
}

// A 16-bit stereo WAV file at 1000 Hz: a tone of 75 Hz on an offset in its second channel.
std::string stereoWave(std::size_t frames) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int b = 0; b < size; ++b) bytes += static_cast<char>((value >> (8 * b)) & 0xff);
  };
  const std::uint32_t data = static_cast<std::uint32_t>(frames * 4);
  bytes += "RIFF";
  put(36 + data, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(2, 2);  // channels
  put(1000, 4);
  put(4000, 4);  // bytes per second
  put(4, 2);     // bytes per frame
  put(16, 2);
  bytes += "data";
  put(data, 4);
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / 1000.0;
    const auto first = static_cast<std::int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * 30.0 * t)));
    const auto second = static_cast<std::int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 75.0 * t) + 3000.0));
    put(static_cast<std::uint16_t>(first), 2);
    put(static_cast<std::uint16_t>(second), 2);
  }
  return bytes;
}

struct Inputs {
  std::vector<std::string> paths;
  std::vector<std::string> failures;  // per input: a text of its message, empty when it works
};

// Inputs that work and two that fail (a field that is no number, a file that is missing).
Inputs writeInputs(const TempDir& dir) {
  std::filesystem::create_directories(dir.path() / "in");
  Inputs inputs;
  const auto add = [&](const std::string& name, const std::string& text, const std::string& failure) {
    inputs.paths.push_back(text.empty() ? dir.file("in/" + name) : dir.write("in/" + name, text));
    inputs.failures.push_back(failure);
  };
  add("two-tones.dat", toneFile(4096, {{50.0, 1.0}, {333.0, 0.3}}), "");
  add("broken.dat", toneFile(40, {{50.0, 1.0}}) + "0.04\tx\n", "line 41: column 2 is \"x\", not a number");
  add("odd-length.dat", toneFile(3001, {{120.0, 0.5}, {210.0, 2.0}, {400.0, 0.05}}), "");
  add("missing.dat", "", "Could not open");
  add("short.dat", toneFile(96, {{125.0, 1.0}}), "");
  // An audio file's samples are read by its own decoder, Welch's fed block by block.
  add("stereo.wav", stereoWave(4096), "");
  return inputs;
}

struct SummaryCase {
  const char* name;
  std::vector<std::string> options;
  const char* extension;  // the summary's, and the analysis files'
  int peaks;
  bool bands;
  bool audio = true;  // the audio input too (it has no time column)
};

const std::vector<SummaryCase>& summaryCases() {
  static const std::vector<SummaryCase> cases = {
      // Welch with a given frequency streams its input: the samples are tallied block by block.
      {"WelchStreamed", {"--format=csv", "--window=hann", "--segment=512", "-f", "1000"}, "csv", 5, false},
      {"PeriodogramTsvThreePeaks", {"--format=tsv", "--peaks=3", "-f", "1000"}, "tsv", 3, false},
      {"WelchFromTheTimeColumn", {"--segment=256", "-f", "from-column:1", "--format=csv"}, "csv", 5, false, false},
      {"OctaveBands", {"--bands=octave", "-f", "1000"}, "csv", 5, true},
  };
  return cases;
}

std::vector<std::string> summaryRun(const SummaryCase& c, const std::string& out, const std::string& summary,
                                    const std::vector<std::string>& inputs) {
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {"-c", "2", "--output-dir=" + out, "--summary=" + summary});
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  return arguments;
}

std::string nameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Every case's summary, then numpy's check of them all in one interpreter run.
TEST(CampaignSummary, RowsInInputOrderAgreeWithNumpyAndTheAnalysisFiles) {
  TempDir dir;
  const Inputs inputs = writeInputs(dir);
  std::string manifest;
  for (const SummaryCase& c : summaryCases()) {
    const std::string out = dir.file(std::string("out-") + c.name);
    const std::string summary = dir.file(std::string(c.name) + "." + c.extension);
    const std::size_t count = inputs.paths.size() - (c.audio ? 0 : 1);
    const std::vector<std::string> used(inputs.paths.begin(), inputs.paths.begin() + static_cast<long>(count));
    const ProgramResult run = runProgram(taveloBinary(), summaryRun(c, out, summary, used));
    EXPECT_EQ(run.exitStatus, 1) << c.name << run.standardError;
    // The messages name the failed inputs in order, as without a summary.
    const std::size_t broken = run.standardError.find(inputs.paths[1]);
    EXPECT_NE(broken, std::string::npos) << run.standardError;
    EXPECT_GT(run.standardError.find(inputs.paths[3]), broken) << run.standardError;
    manifest += "summary\t" + summary + "\t" + c.extension + "\t" + std::to_string(c.peaks) + "\t" +
                (c.bands ? "1" : "0") + "\n";
    for (std::size_t i = 0; i < count; ++i) {
      const bool works = inputs.failures[i].empty();
      const std::string analysis = works ? out + "/" + nameOf(inputs.paths[i]) + "." + c.extension : std::string();
      manifest += "row\t" + inputs.paths[i] + "\t" + analysis + "\t" + inputs.failures[i] + "\n";
    }
  }
  const std::string manifestPath = dir.write("manifest.txt", manifest);
  const ProgramResult check = test::runPython(sourceFile("tests/e2e/summary_reference.py"), {manifestPath});
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
  EXPECT_EQ(check.standardOutput, "");
}

// The lines of a file that are not description lines.
std::vector<std::string> tableLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    const std::string line = bytes.substr(at, end - at);
    if (!line.starts_with("#")) lines.push_back(line);
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  return lines;
}

// A single INPUT has the row that the same input has among many, and a failure its row.
TEST(CampaignSummary, SingleInputGivesItsRowAlone) {
  TempDir dir;
  const Inputs inputs = writeInputs(dir);
  const SummaryCase& c = summaryCases()[0];
  const std::string many = dir.file("many.csv");
  runProgram(taveloBinary(), summaryRun(c, dir.file("out"), many, inputs.paths));
  const std::vector<std::string> rows = tableLines(readFile(many).bytes);
  ASSERT_EQ(rows.size(), inputs.paths.size() + 1);
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    const std::string one = dir.file("one.csv");
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-c", "2", "--summary=" + one, inputs.paths[i], dir.file("single.csv")});
    const ProgramResult run = runProgram(taveloBinary(), arguments);
    EXPECT_EQ(run.exitStatus, i == 0 ? 0 : 1) << run.standardError;
    const std::vector<std::string> single = tableLines(readFile(one).bytes);
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[0], rows[0]);
    EXPECT_EQ(single[1], rows[i + 1]);
  }
}

// The summary, the outputs and the messages do not depend on how many threads run.
TEST(CampaignSummary, SameBytesAtOneThreeAndAllThreads) {
  TempDir dir;
  const Inputs inputs = writeInputs(dir);
  std::vector<std::string> many;
  for (int i = 0; i < 6; ++i) many.insert(many.end(), inputs.paths.begin(), inputs.paths.end());
  // Six copies of each under names of their own.
  for (std::size_t i = 0; i < many.size(); ++i) {
    const std::string copy = dir.file("in/copy" + std::to_string(i) + ".dat");
    if (std::filesystem::exists(many[i])) std::filesystem::copy_file(many[i], copy);
    many[i] = copy;
  }
  const SummaryCase& c = summaryCases()[1];
  std::vector<ProgramResult> runs;
  std::vector<std::string> summaries;
  for (const char* threads : {"1", "3", ""}) {
    const std::string name = std::string("threads") + threads;
    const std::string summary = dir.file(name + ".tsv");
    runs.push_back(runProgram(taveloBinary(), summaryRun(c, dir.file(name), summary, many), [threads] {
      return threads[0] == '\0' ? unsetenv("TAVELO_THREADS") == 0 : setenv("TAVELO_THREADS", threads, 1) == 0;
    }));
    summaries.push_back(readFile(summary).bytes);
  }
  ASSERT_EQ(tableLines(summaries[0]).size(), many.size() + 1);
  for (std::size_t r = 1; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].exitStatus, runs[0].exitStatus);
    EXPECT_EQ(runs[r].standardError, runs[0].standardError);
    EXPECT_EQ(runs[r].standardOutput, runs[0].standardOutput);
    EXPECT_TRUE(summaries[r] == summaries[0]) << r;
  }
  for (const std::string& input : many) {
    const std::string name = nameOf(input) + ".tsv";
    const auto first = readFile(dir.file("threads1/" + name));
    EXPECT_TRUE(readFile(dir.file("threads3/" + name)).bytes == first.bytes) << name;
    EXPECT_TRUE(readFile(dir.file("threads/" + name)).bytes == first.bytes) << name;
  }
}

// A summary that would be one of the folder's outputs is refused before anything is read;
// one that cannot be opened fails the run before any input is.
TEST(CampaignSummary, RefusedWhereItCannotBeWritten) {
  TempDir dir;
  const Inputs inputs = writeInputs(dir);
  const std::string out = dir.file("out");
  const SummaryCase& c = summaryCases()[0];
  const ProgramResult clash = runProgram(taveloBinary(), summaryRun(c, out, out + "/two-tones.csv", inputs.paths));
  EXPECT_EQ(clash.exitStatus, 2);
  EXPECT_EQ(clash.standardError, "tavelo: --summary=" + out + "/two-tones.csv is also the output " + out +
                                     "/two-tones.csv; write it elsewhere\n");
  // An input however it is spelt: through a link, and with a dot in its path.
  std::vector<std::string> withCsv = inputs.paths;
  withCsv.push_back(dir.write("in/tones.csv", toneFile(64, {{100.0, 1.0}})));
  const std::string link = dir.file("link.csv");
  std::filesystem::create_symlink(inputs.paths[2], link);
  const std::vector<std::pair<std::string, std::string>> aliases = {{link, inputs.paths[2]},
                                                                    {dir.file("in/./tones.csv"), withCsv.back()}};
  for (const auto& [alias, input] : aliases) {
    const ProgramResult replaces = runProgram(taveloBinary(), summaryRun(c, out, alias, withCsv));
    EXPECT_EQ(replaces.exitStatus, 2) << alias;
    EXPECT_EQ(replaces.standardError,
              "tavelo: --summary=" + alias + " would replace the input " + input + "; write it elsewhere\n");
    std::vector<std::string> one = c.options;
    one.insert(one.end(), {"-c", "2", "--summary=" + alias, input, dir.file("single.csv")});
    EXPECT_EQ(runProgram(taveloBinary(), one).exitStatus, 2) << alias;
  }
  EXPECT_FALSE(readFile(dir.file("single.csv")).exists);
  EXPECT_FALSE(std::filesystem::exists(out));
  const std::string nowhere = dir.file("no-such-folder/s.csv");
  const ProgramResult unopened = runProgram(taveloBinary(), summaryRun(c, out, nowhere, inputs.paths));
  EXPECT_EQ(unopened.exitStatus, 1);
  EXPECT_EQ(unopened.standardError, "tavelo: Could not open " + nowhere + ".\n");
  EXPECT_FALSE(readFile(out + "/two-tones.csv").exists);
}

// Parts of a job array merged: the summary of the whole campaign, byte for byte.
TEST(SummaryMerge, PartsInTheirOrderGiveTheWholeCampaign) {
  TempDir dir;
  const Inputs inputs = writeInputs(dir);
  for (const SummaryCase& c : {summaryCases()[0], summaryCases()[1]}) {
    const std::string ext = std::string(".") + c.extension;
    const std::string whole = dir.file(std::string("whole-") + c.name + ext);
    runProgram(taveloBinary(), summaryRun(c, dir.file("out"), whole, inputs.paths));
    // Two parts: the first two inputs, and the rest.
    const std::vector<std::vector<std::string>> shares = {{inputs.paths.begin(), inputs.paths.begin() + 2},
                                                          {inputs.paths.begin() + 2, inputs.paths.end()}};
    const std::size_t rest = inputs.paths.size() - 2;
    std::vector<std::string> parts;
    for (std::size_t p = 0; p < shares.size(); ++p) {
      parts.push_back(dir.file("part-" + std::to_string(p) + ext));
      runProgram(taveloBinary(), summaryRun(c, dir.file("out"), parts.back(), shares[p]));
    }
    const std::string merged = dir.file(std::string("merged-") + c.name + ext);
    const ProgramResult run = runProgram(taveloBinary(), {"--merge-summaries=" + merged, parts[0], parts[1]});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const auto expected = readFile(whole);
    ASSERT_TRUE(expected.exists);
    EXPECT_TRUE(readFile(merged).bytes == expected.bytes) << c.name;
    // The parts in another order give their rows in that order.
    const std::string reversed = dir.file("reversed" + ext);
    ASSERT_EQ(runProgram(taveloBinary(), {"--merge-summaries=" + reversed, parts[1], parts[0]}).exitStatus, 0);
    const std::vector<std::string> rows = tableLines(readFile(reversed).bytes);
    const std::vector<std::string> wholeRows = tableLines(expected.bytes);
    ASSERT_EQ(rows.size(), wholeRows.size());
    EXPECT_EQ(rows[0], wholeRows[0]);
    for (std::size_t i = 0; i < rest; ++i) EXPECT_EQ(rows[1 + i], wholeRows[3 + i]);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(rows[1 + rest + i], wholeRows[1 + i]);
  }
}

struct MergeRefusal {
  const char* name;
  std::vector<std::string> otherOptions;  // the second part's run instead of the first's
  std::string message;                    // the start of the one message
};

// A part of other columns or other settings: one message, exit status 1, and an earlier
// MERGED untouched.
TEST(SummaryMerge, RefusesPartsThatDoNotFit) {
  TempDir dir;
  const Inputs inputs = writeInputs(dir);
  const SummaryCase& c = summaryCases()[0];
  const std::string first = dir.file("first.csv");
  runProgram(taveloBinary(), summaryRun(c, dir.file("out"), first, {inputs.paths[0]}));
  const std::vector<MergeRefusal> refusals = {
      {"OtherPeakCount",
       {"--format=csv", "--window=hann", "--segment=512", "-f", "1000", "--peaks=2"},
       "cannot merge " + dir.file("second.csv") + ": its columns differ from those of " + first},
      {"OtherWindow",
       {"--format=csv", "--window=hamming", "--segment=512", "-f", "1000"},
       "cannot merge " + dir.file("second.csv") + ": it was made with other settings than " + first +
           " ('# window: hamming' against '# window: hann')"},
  };
  for (const MergeRefusal& refusal : refusals) {
    const std::string second = dir.file("second.csv");
    const SummaryCase other{refusal.name, refusal.otherOptions, "csv", 0, false};
    const ProgramResult made =
        runProgram(taveloBinary(), summaryRun(other, dir.file("out2"), second, {inputs.paths[2]}));
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    const std::string merged = dir.write("merged.csv", "earlier\n");
    const ProgramResult run = runProgram(taveloBinary(), {"--merge-summaries=" + merged, first, second});
    EXPECT_EQ(run.exitStatus, 1) << refusal.name;
    EXPECT_TRUE(run.standardError.starts_with("tavelo: " + refusal.message)) << run.standardError;
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1) << run.standardError;
    EXPECT_EQ(readFile(merged).bytes, "earlier\n") << refusal.name;
  }
  // A part that is missing, or is no summary.
  const std::string merged = dir.file("none.csv");
  const ProgramResult missing = runProgram(taveloBinary(), {"--merge-summaries=" + merged, first, dir.file("no.csv")});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.standardError, "tavelo: Could not open " + dir.file("no.csv") + ".\n");
  const std::string notSummary = dir.write("notes.csv", "# only a description\n");
  const ProgramResult empty = runProgram(taveloBinary(), {"--merge-summaries=" + merged, first, notSummary});
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_EQ(empty.standardError,
            "tavelo: cannot merge " + notSummary + ": it is not a summary (it has no heading row)\n");
  EXPECT_FALSE(readFile(merged).exists);
  // MERGED that is a part under another name.
  const std::string alias = dir.file("alias.csv");
  std::filesystem::create_symlink(first, alias);
  const std::string before = readFile(first).bytes;
  const ProgramResult aliased = runProgram(taveloBinary(), {"--merge-summaries=" + alias, first});
  EXPECT_EQ(aliased.exitStatus, 2);
  EXPECT_EQ(aliased.standardError, "tavelo: --merge-summaries: MERGED " + alias + " is the part " + first +
                                       "; write it elsewhere; see 'tavelo --help'\n");
  EXPECT_EQ(readFile(first).bytes, before);
  // What cannot be used is refused on the command line, before any file is read.
  const ProgramResult refused = runProgram(taveloBinary(), {"--merge-summaries=" + merged, first, "--peaks=2"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.standardError.find("cannot be combined with --peaks"), std::string::npos) << refused.standardError;
}

}  // namespace
}  // namespace tavelo
