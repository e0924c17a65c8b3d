// Compressed text and inputs that are not text, through the built program: a gzip, xz or
// zstd file gives the analysis file of its text byte for byte, on every reading path; a
// cut or corrupt stream and anything that is not text is one message naming the input,
// exit status 1 and no file.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/compressed_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using namespace std::string_literals;
using test::FileContent;
using test::PackingCase;
using test::readFile;
using test::runProgram;
using test::taveloBinary;
using test::TempDir;

// A record with a time column, long enough for several Welch segments.
std::string recordText() {
  // Deterministic text, so separate calls give the same bytes. Time runs from 0.0000 to 2.9990 in
  // steps of 0.001 s, which is the 1000 Hz that the routes pass with -f. At --segment=256 the 3000
  // samples hold 11 whole segments even without overlap (11 * 256 = 2816).
  std::string text = "time,signal\n";
  for (int i = 0; i < 3000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%.4f,%.9g\n", i / 1000.0, std::sin(i * 0.37) + 0.25 * std::cos(i * 1.3));
    text += line;
  }
  return text;
}

// How the input reaches the program, and which reading it takes.
struct Route {
  const char* name;
  // Placed after --format=csv and before the input and output names.
  std::vector<std::string> options;
  bool standardInput;
  // Must not be set together with standardInput: runRoute tests this flag first when it builds the
  // arguments and would then name the file as input while still piping the content.
  bool outputDir;
};

// The same record goes through each of these, with and without --segment, from a path and from
// standard input, so a failure names the reading path at fault. A new reading path needs a row
// here to be covered by both tests that loop over the table.
const std::vector<Route> kRoutes = {
    {"Periodogram", {"-c", "2", "-f", "1000"}, false, false},
    {"WelchStreamed", {"-c", "2", "-f", "1000", "--segment=256"}, false, false},
    {"WelchWithTimeColumn", {"-c", "signal", "-f", "from-column:time", "--segment=256"}, false, false},
    {"StandardInputPeriodogram", {"-c", "2", "-f", "1000"}, true, false},
    {"StandardInputWelch", {"-c", "2", "-f", "1000", "--segment=256"}, true, false},
    {"OutputDir", {"-c", "2", "-f", "1000", "--segment=256"}, false, true},
};

// The analysis file of `content` given as INPUT "record" in `dir` on `route`.
test::ProgramResult runRoute(const TempDir& dir, const Route& route, const std::string& content, FileContent& result) {
  // The name has no extension, so nothing in it tells the program that the content is packed. The
  // file is written on the standard input routes too, but there the arguments say "-" instead of
  // its path.
  const std::string input = dir.write("record", content);
  std::vector<std::string> arguments = {"--format=csv"};
  arguments.insert(arguments.end(), route.options.begin(), route.options.end());
  std::string output = dir.file("result.csv");
  // Callers reuse one folder for all their runs. Without this removal, the result of an earlier
  // run would be read back as this run's, and a failing run would seem to have left a file.
  std::remove(output.c_str());
  if (route.outputDir) {
    arguments.insert(arguments.end(), {"--output-dir=" + dir.file("out"), input});
    // With --output-dir the program picks the file name itself: input "record" and format csv give
    // out/record.csv.
    output = dir.file("out/record.csv");
    std::remove(output.c_str());
  } else {
    arguments.insert(arguments.end(), {route.standardInput ? "-" : input, output});
  }
  const auto run = route.standardInput
                       ? runProgram(taveloBinary(), arguments, [&] { return test::pipeInto(0, content); })
                       : runProgram(taveloBinary(), arguments);
  // Read whatever the exit status was: callers that expect a failure check that result.exists is
  // false.
  result = readFile(output);
  return run;
}

class CompressedInput : public testing::TestWithParam<PackingCase> {};

// Runs the program twice per route, first on the plain text and then on the packed text, and takes
// the first file as the expected one. No stored result is needed, but the test says nothing about
// whether the spectrum itself is right.
TEST_P(CompressedInput, GivesTheAnalysisFileOfItsTextOnEveryRoute) {
  TempDir dir;
  const std::string text = recordText();
  const std::string packed = test::compressedText(GetParam().packing, text);
  for (const Route& route : kRoutes) {
    FileContent plain;
    FileContent unpacked;
    const auto plainRun = runRoute(dir, route, text, plain);
    ASSERT_EQ(plainRun.exitStatus, 0) << route.name << ": " << plainRun.standardError;
    const auto packedRun = runRoute(dir, route, packed, unpacked);
    ASSERT_EQ(packedRun.exitStatus, 0) << route.name << ": " << packedRun.standardError;
    EXPECT_EQ(packedRun.standardError, "") << route.name;
    ASSERT_TRUE(plain.exists && unpacked.exists) << route.name;
    // Two files without data would also compare equal, so the plain one must hold a row for
    // frequency 0.
    EXPECT_NE(plain.bytes.find("\n0,"), std::string::npos) << route.name << ": no rows";
    // Compared as a bool, so a mismatch reports the route without printing both whole files.
    EXPECT_TRUE(plain.bytes == unpacked.bytes) << route.name;
  }
}

TEST_P(CompressedInput, ACutOrCorruptStreamIsOneMessageNamingTheInput) {
  TempDir dir;
  const std::string packed = test::compressedText(GetParam().packing, recordText());
  std::string corrupt = packed;
  // One bit changes in the last byte but one and the length stays the same, so the stream is
  // damaged without being cut. In gzip this byte is part of the stored text length, and in xz it
  // is the first letter of the closing mark.
  corrupt[corrupt.size() - 2] = static_cast<char>(corrupt[corrupt.size() - 2] ^ 0x20);
  const struct {
    std::string content;
    std::string says;
  } streams[] = {{packed.substr(0, packed.size() / 2), "cut short"},
                 {packed.substr(0, packed.size() - 1), "cut short"},
                 {corrupt, "corrupt"}};
  for (const Route& route : kRoutes) {
    for (const auto& stream : streams) {
      FileContent result;
      const auto run = runRoute(dir, route, stream.content, result);
      EXPECT_EQ(run.exitStatus, 1) << route.name;
      const std::string name = route.standardInput ? "-" : dir.file("record");
      // The message names its input, so many files put no second name in front.
      EXPECT_EQ(run.standardError, "tavelo: " + name + ": the " + GetParam().name + " data is " + stream.says + "\n")
          << route.name;
      EXPECT_FALSE(result.exists) << route.name;
    }
  }
}

// The five-field run keeps its own reading of any file, compressed or not.
TEST_P(CompressedInput, TheFiveFieldRunReadsTheFileAsItIs) {
  // The file is called record.gz for every format. The exit status is left unchecked: the test
  // only requires that standard error holds neither the "data is" wording nor the format's name,
  // which the analysis runs report for a bad stream.
  TempDir dir;
  const std::string input = dir.write("record.gz", test::compressedText(GetParam().packing, recordText()));
  const auto run = runProgram(taveloBinary(), {input, dir.file("out.txt"), "1", "1000", "x"});
  EXPECT_EQ(run.standardError.find("data is"), std::string::npos) << run.standardError;
  EXPECT_EQ(run.standardError.find(GetParam().name), std::string::npos) << run.standardError;
}

// A build without any of the libraries has no format to try.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CompressedInput);
// The format's name serves twice, as the test name's suffix, where googletest wants unique names
// of letters, digits and underscores, and as the word expected in the error message.
INSTANTIATE_TEST_SUITE_P(Formats, CompressedInput, testing::ValuesIn(test::builtInPackings()),
                         [](const testing::TestParamInfo<PackingCase>& info) { return std::string(info.param.name); });

struct NotTextCase {
  const char* name;
  // A std::string and not a char pointer, because many of these contents hold zero bytes and the
  // length must be kept.
  std::string content;
  std::string says;  // after "PATH "
};

// A zip container's first local header, naming its first entry.
std::string zipStart(const std::string& entry) {
  std::string header = "PK\x03\x04\x14\0\0\0\x08\0"s + std::string(16, '\0');
  header[26] = static_cast<char>(entry.size());
  return header + entry + std::string(40, '\x5A');
}

class NotText : public testing::TestWithParam<NotTextCase> {};

TEST_P(NotText, IsOneMessageSayingWhatItLooksLikeAndWhatToDo) {
  TempDir dir;
  const std::string input = dir.write("input", GetParam().content);
  const std::string output = dir.file("result.csv");
  // Once without segments and once with them, so both kinds of analysis must refuse the content
  // with the same message. Both runs share one output path, which must stay absent.
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-c", "2", "-f", "1000"},
                                                  std::vector<std::string>{"-c", "2", "-f", "1000", "--segment=4"}}) {
    std::vector<std::string> arguments = {"--format=csv"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {input, output});
    const auto run = runProgram(taveloBinary(), arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "tavelo: " + input + " " + GetParam().says + "\n");
    EXPECT_FALSE(readFile(output).exists);
  }
  // Through standard input the same, naming "-".
  const auto run = runProgram(taveloBinary(), {"--format=csv", "-c", "2", "-f", "1000", "-", output},
                              [&] { return test::pipeInto(0, GetParam().content); });
  EXPECT_EQ(run.exitStatus, 1);
  // After the input's name comes a space and no colon, so each text in says starts with a verb and
  // completes a sentence about the input.
  EXPECT_EQ(run.standardError, "tavelo: - " + GetParam().says + "\n");
}

// Joined around a format name: kImage + "PNG" + kNotData reads "is an image (PNG), not a data
// file: give the text file of its data".
const std::string kImage = "is an image (";
const std::string kNotData = "), not a data file: give the text file of its data";
const std::string kUtf16 = "is UTF-16 text: convert it to UTF-8";

// Contents with zero bytes need the s suffix: without it "1\0,\0" would end after the 1 and be
// plain text. Literals are split where the next character would extend an escape, as "\x7F" before
// "ELF", since E is a hex digit, and "\0" before "1", which would otherwise read as the octal \01.
// The UTF-16 rows come with and without a byte order mark, in both byte orders, and expect one and
// the same message.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NotText,
    testing::Values(NotTextCase{"Spreadsheet", zipStart("[Content_Types].xml") + zipStart("xl/workbook.xml"),
                                "is a spreadsheet (xlsx): export it as CSV"},
                    NotTextCase{"Zip", zipStart("data.csv"), "is a zip archive: unpack it"},
                    NotTextCase{"Pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n",
                                "is a PDF document: export its data as text (CSV)"},
                    NotTextCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01"s, kImage + "PNG" + kNotData},
                    NotTextCase{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, kImage + "JPEG" + kNotData},
                    NotTextCase{"Gif", "GIF89a\x01\0\x01\0\x80\0\0"s, kImage + "GIF" + kNotData},
                    NotTextCase{"Elf",
                                "\x7F"
                                "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0"s,
                                "is a program, not a data file: give the text file of its data"},
                    NotTextCase{"WindowsProgram", "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0"s,
                                "is a program, not a data file: give the text file of its data"},
                    NotTextCase{"Utf16LittleWithMark",
                                "\xFF\xFE"
                                "1\0,\0"
                                "2\0\n\0"s,
                                kUtf16},
                    NotTextCase{"Utf16BigWithMark",
                                "\xFE\xFF\0"
                                "1\0,\0"
                                "2\0\n"s,
                                kUtf16},
                    NotTextCase{"Utf16Little",
                                "1\0,\0"
                                "2\0\n\0"s,
                                kUtf16},
                    NotTextCase{"Utf16Big",
                                "\0"
                                "1\0,\0"
                                "2\0\n"s,
                                kUtf16},
                    NotTextCase{"Utf16Fixture", readFile(test::sourceFile("tests/input/data/analysis/utf16.csv")).bytes,
                                kUtf16}),
    [](const testing::TestParamInfo<NotTextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavelo
