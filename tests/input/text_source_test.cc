/*
 * Checks how first bytes are sorted into content kinds, how refused kinds are worded, and how
 * plain or compressed files come out as text. The tests write bytes to a temporary folder, then
 * read them back through readWholeText or, for block reads, through TextSource directly. The
 * outcome is judged by the TextProblem returned and by the string filled in. Tests on
 * CompressedSource run once for each packing this build supports, so expected messages are put
 * together from the packing's name and the file's path.
 */
#include "input/text_source.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/compressed_text.h"
#include "input/content_kind.h"
#include "tests/support/compressed_fixtures.h"
#include "tests/support/garbage.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

using namespace std::string_literals;
using test::Packing;
using test::PackingCase;

// One row of the sniffing table: the bytes handed to sniffContent and the kind it must return.
struct SniffCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only characters
  // GoogleTest accepts there.
  const char* name;
  // A std::string, so zero bytes count as content. Rows that contain them need the s suffix: a
  // plain literal would be converted only up to its first zero.
  std::string bytes;
  ContentKind kind;
};

class SniffContent : public testing::TestWithParam<SniffCase> {};

TEST_P(SniffContent, NamesWhatTheFirstBytesLookLike) { EXPECT_EQ(sniffContent(GetParam().bytes), GetParam().kind); }

// Several rows probe a border between kinds: XzMagicCut has only the start of the Xz row's bytes
// and must stay text, while Workbook and Zip begin with the same eight bytes and differ in the
// entry name further on. Some literals are split in two because a hex escape takes in every hex
// digit after it: "\x7F" followed directly by "ELF" would swallow the E.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SniffContent,
    testing::Values(SniffCase{"Csv", "t,v\n0,1\n", ContentKind::text}, SniffCase{"Empty", "", ContentKind::text},
                    SniffCase{"Gzip", "\x1F\x8B\x08\0"s, ContentKind::gzip},
                    SniffCase{"Xz",
                              "\xFD"
                              "7zXZ\0\0"s,
                              ContentKind::xz},
                    SniffCase{"XzMagicCut",
                              "\xFD"
                              "7zX"s,
                              ContentKind::text},
                    SniffCase{"Zstd", "\x28\xB5\x2F\xFD\x24"s, ContentKind::zstd},
                    SniffCase{"Workbook",
                              "PK\x03\x04\x14\0\0\0"
                              "........................xl/workbook.xml"s,
                              ContentKind::spreadsheet},
                    SniffCase{"Zip",
                              "PK\x03\x04\x14\0\0\0"
                              "......................data.txt"s,
                              ContentKind::zip},
                    SniffCase{"EmptyZip", "PK\x05\x06\0\0\0\0"s, ContentKind::zip},
                    SniffCase{"Pdf", "%PDF-1.7\n", ContentKind::pdf},
                    SniffCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, ContentKind::png},
                    SniffCase{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, ContentKind::jpeg},
                    SniffCase{"Gif", "GIF89a\x01\0\x01\0"s, ContentKind::gif},
                    SniffCase{"Elf",
                              "\x7F"
                              "ELF\x02\x01\x01\0"s,
                              ContentKind::elf},
                    SniffCase{"WindowsProgram", "MZ\x90\0\x03\0\0\0"s, ContentKind::windowsProgram},
                    // A text may well begin with MZ: a column of that name.
                    SniffCase{"TextStartingWithMz", "MZ,v\n1,2\n", ContentKind::text},
                    SniffCase{"Utf16LittleWithMark",
                              "\xFF\xFE"
                              "1\0,\0"s,
                              ContentKind::utf16},
                    SniffCase{"Utf16BigWithMark",
                              "\xFE\xFF\0"
                              "1"s,
                              ContentKind::utf16},
                    SniffCase{"Utf16Little", "1\0,\0"s, ContentKind::utf16},
                    SniffCase{"Utf16Big",
                              "\0"
                              "1\0,"s,
                              ContentKind::utf16},
                    // Audio containers are the audio reader's to judge; here they are no "not text".
                    SniffCase{"Wave", "RIFF\x24\0\0\0WAVEfmt "s, ContentKind::text},
                    SniffCase{"Aiff",
                              "FORM\0\0\0\x24"
                              "AIFF"s,
                              ContentKind::text},
                    SniffCase{"Flac", "fLaC\0\0\0\x22"s, ContentKind::text},
                    SniffCase{"Ogg", "OggS\0\x02"s, ContentKind::text}),
    [](const testing::TestParamInfo<SniffCase>& info) { return std::string(info.param.name); });

TEST(NotTextMessage, NamesTheFileAndWhatToDo) {
  // The path is repeated as given, and each refusal ends with what the user can do about it.
  EXPECT_EQ(notTextMessage(ContentKind::spreadsheet, "a.xlsx"), "a.xlsx is a spreadsheet (xlsx): export it as CSV");
  EXPECT_EQ(notTextMessage(ContentKind::zip, "a.zip"), "a.zip is a zip archive: unpack it");
  EXPECT_EQ(notTextMessage(ContentKind::utf16, "u.csv"), "u.csv is UTF-16 text: convert it to UTF-8");
  // Kinds that are not turned away as "not text" give an empty message, and gzip is one of them,
  // since its content may still be text.
  EXPECT_EQ(notTextMessage(ContentKind::text, "t.csv"), "");
  EXPECT_EQ(notTextMessage(ContentKind::gzip, "t.gz"), "");
}

// A text of many lines, longer than a read of the compressed file and than the first
// bytes looked at.
std::string longText() {
  std::string text = "t,v\n";
  // Whole lines are added until the text reaches 614,400 bytes, so it ends with a line feed. The
  // second column jumps about (0, 7919, 5831, ...) instead of counting up, which makes the lines
  // less alike for a compressor.
  for (int i = 0; text.size() < (std::size_t{600} << 10); ++i) {
    text += std::to_string(i) + "," + std::to_string((i * 7919) % 10007) + "\n";
  }
  return text;
}

class CompressedSource : public testing::TestWithParam<PackingCase> {};

TEST_P(CompressedSource, WholeReadGivesTheText) {
  test::TempDir dir;
  const std::string text = longText();
  std::string read;
  // The file name has no extension, so the format can be told only from the bytes.
  const TextProblem problem = readWholeText(dir.write("data", test::compressedText(GetParam().packing, text)), read);
  EXPECT_EQ(problem.kind, TextProblem::Kind::none) << problem.message;
  EXPECT_EQ(read, text);
}

// The random bytes follow a header line because unpacked content is sniffed as well, and a random
// start could resemble some other format.
TEST_P(CompressedSource, BlocksOfAnySizeGiveTheText) {
  test::TempDir dir;
  // Bytes of every value inside: nothing is translated.
  const std::string text = "t,v\n" + test::garbage(700000, 5);
  const std::string path = dir.write("data", test::compressedText(GetParam().packing, text));
  for (const std::size_t block : {std::size_t{1}, std::size_t{4093}, std::size_t{1} << 20}) {
    TextSource source;
    ASSERT_EQ(source.open(path).kind, TextProblem::Kind::none);
    // kind() reports the packing of the file, not the kind of the text inside it.
    EXPECT_EQ(source.kind(), GetParam().packing == Packing::gzip ? ContentKind::gzip
                             : GetParam().packing == Packing::xz ? ContentKind::xz
                                                                 : ContentKind::zstd);
    std::string read;
    std::string buffer(block, '\0');
    // A read of 0 bytes ends the loop at the end of the text and on a failure alike; only
    // failed(), asked afterwards, tells the two apart.
    for (std::size_t got; (got = source.read(buffer.data(), block)) > 0;) read.append(buffer, 0, got);
    EXPECT_FALSE(source.failed()) << source.problem().message;
    EXPECT_EQ(read.size(), text.size()) << "block " << block;
    // Compared as a bool, after the sizes, so that a mismatch does not print hundreds of kilobytes
    // of random bytes.
    EXPECT_TRUE(read == text) << "block " << block;
    if (block == 1) {
      // Byte by byte is slow for a long text: one pass of it is enough.
      break;
    }
  }
}

TEST_P(CompressedSource, StreamsOneAfterAnotherAreOneText) {
  test::TempDir dir;
  const std::string first = "t,v\n1,2\n";
  const std::string second = "3,4\n5,6\n";
  // Two complete streams back to back, as when compressed files are concatenated. The end of the
  // first must not be taken for the end of the file, or only its 8 bytes would come back.
  const std::string both =
      test::compressedText(GetParam().packing, first) + test::compressedText(GetParam().packing, second);
  std::string read;
  EXPECT_EQ(readWholeText(dir.write("data", both), read).kind, TextProblem::Kind::none);
  EXPECT_EQ(read, first + second);
}

TEST_P(CompressedSource, EveryCutIsCutShortNamingTheInput) {
  test::TempDir dir;
  // The text is short because the loop below writes and reads a file for every possible cut.
  const std::string whole = test::compressedText(GetParam().packing, "t,v\n" + test::garbage(400, 9));
  const ContentKind kind = sniffContent(whole);
  // From the first cut that still shows the format.
  std::size_t from = 1;
  while (sniffContent(whole.substr(0, from)) != kind) ++from;
  // Stops one byte before the full length, since the whole file is valid. Shorter cuts than `from`
  // are left out because they no longer sniff as this format.
  for (std::size_t cut = from; cut < whole.size(); ++cut) {
    const std::string path = dir.write("data", whole.substr(0, cut));
    // Filled beforehand to show that a failed read empties the string: neither the old content nor
    // the part unpacked before the cut may remain.
    std::string read = "left over";
    const TextProblem problem = readWholeText(path, read);
    ASSERT_EQ(problem.kind, TextProblem::Kind::described) << "cut at " << cut;
    ASSERT_EQ(problem.message, path + ": the " + GetParam().name + " data is cut short") << "cut at " << cut;
    ASSERT_EQ(read, "");
  }
}

TEST_P(CompressedSource, CorruptDataIsAnErrorNamingTheInput) {
  test::TempDir dir;
  const std::string whole = test::compressedText(GetParam().packing, longText().substr(0, 200000));
  // The check at the end is wrong: corrupt, whatever the format.
  std::string badCheck = whole;
  // Flips one bit of the second byte from the end, so the data before it still unpacks and the
  // fault shows only at the very end of the stream.
  badCheck[badCheck.size() - 2] = static_cast<char>(badCheck[badCheck.size() - 2] ^ 0x20);
  std::string read;
  const std::string path = dir.write("check", badCheck);
  TextProblem problem = readWholeText(path, read);
  EXPECT_EQ(problem.kind, TextProblem::Kind::described);
  EXPECT_EQ(problem.message, path + ": the " + GetParam().name + " data is corrupt");
  // Bytes that are no stream after a complete one (more than a stream header).
  const std::string trailing = dir.write("trailing", whole + "0,1\n2,3\n4,5\n6,7\n");
  // The first stream is complete and valid here, yet the read must fail instead of returning its
  // text and dropping the 16 bytes behind it.
  problem = readWholeText(trailing, read);
  EXPECT_EQ(problem.message, trailing + ": the " + GetParam().name + " data is corrupt");
  // A byte changed anywhere inside is an error, never a short or changed text.
  for (std::size_t at = 20; at < whole.size() - 1; at += whole.size() / 37) {
    // Each round changes one byte of a fresh copy, at about 37 evenly spaced places. Starting at
    // byte 20 leaves the bytes that identify the format intact; with those damaged the file could
    // pass for plain text. The step is a whole-number division, so the packed data must be at
    // least 37 bytes long or the loop would not advance.
    std::string changed = whole;
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    const std::string one = dir.write("changed", changed);
    problem = readWholeText(one, read);
    EXPECT_EQ(problem.kind, TextProblem::Kind::described) << "byte " << at;
    // Only the start of the message is fixed: depending on the byte hit, the decoder may find bad
    // data or run out of input, which are worded differently.
    EXPECT_TRUE(problem.message.starts_with(one + ": the " + GetParam().name + " data is ")) << problem.message;
  }
}

TEST_P(CompressedSource, WhatIsInsideIsLookedAtToo) {
  test::TempDir dir;
  const std::string path = dir.write("doc", test::compressedText(GetParam().packing, "%PDF-1.4\n%\xE2\xE3\n"));
  std::string read;
  const TextProblem problem = readWholeText(path, read);
  EXPECT_EQ(problem.kind, TextProblem::Kind::described);
  // The message is the one an unpacked PDF would get, with the path of the compressed file.
  EXPECT_EQ(problem.message, notTextMessage(ContentKind::pdf, path));
}

// The file itself is not empty, as a stream of nothing still has its header and trailer. No text
// is a success here, and the old content of the string must go.
TEST_P(CompressedSource, AnEmptyTextIsEmpty) {
  test::TempDir dir;
  std::string read = "left over";
  EXPECT_EQ(readWholeText(dir.write("empty", test::compressedText(GetParam().packing, "")), read).kind,
            TextProblem::Kind::none);
  EXPECT_EQ(read, "");
}

// A build without any of the libraries has no format to try.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CompressedSource);
// The packing's name serves as the test suffix and also appears in the expected messages, so
// changing it affects both.
INSTANTIATE_TEST_SUITE_P(Formats, CompressedSource, testing::ValuesIn(test::builtInPackings()),
                         [](const testing::TestParamInfo<PackingCase>& info) { return std::string(info.param.name); });

// A format this build has no library for is one message saying so; one it reads is read.
TEST(TextSource, AFormatWithoutItsLibraryIsRefusedByName) {
  test::TempDir dir;
  const struct {
    ContentKind kind;
    std::string start;
  } formats[] = {{ContentKind::gzip, "\x1F\x8B\x08\0"s},
                 {ContentKind::xz,
                  "\xFD"
                  "7zXZ\0\0"s},
                 {ContentKind::zstd, "\x28\xB5\x2F\xFD"s}};
  // Each file holds just enough bytes to be recognised. A build with the library therefore finds
  // the data cut short, and one without it names the missing format, so the test holds in either
  // build.
  for (const auto& format : formats) {
    const std::string path = dir.write("data", format.start);
    std::string read;
    const TextProblem problem = readWholeText(path, read);
    EXPECT_EQ(problem.kind, TextProblem::Kind::described);
    EXPECT_EQ(problem.message,
              builtIn(format.kind) ? cutShortMessage(format.kind, path) : notBuiltInMessage(format.kind, path));
  }
  EXPECT_EQ(notBuiltInMessage(ContentKind::xz, "a.xz"),
            "a.xz is xz-compressed, which this build of Tavelo cannot read: decompress it first");
}

TEST(TextSource, PlainTextIsHandedOutAsItIs) {
  test::TempDir dir;
  const std::string text = "t,v\n" + test::garbage(100000, 3);
  std::string read;
  EXPECT_EQ(readWholeText(dir.write("plain", text), read).kind, TextProblem::Kind::none);
  EXPECT_EQ(read, text);
  // A single byte is shorter than the format signatures, and must still come back as text.
  EXPECT_EQ(readWholeText(dir.write("short", "1"), read).kind, TextProblem::Kind::none);
  EXPECT_EQ(read, "1");
}

TEST(TextSource, AMissingFileOrAFolderIsNotOpened) {
  test::TempDir dir;
  std::string read;
  EXPECT_EQ(readWholeText(dir.file("missing"), read).kind, TextProblem::Kind::notOpened);
  // A folder exists and on Linux can even be opened for reading, so it has to be turned away
  // explicitly to count as not opened.
  EXPECT_EQ(readWholeText(dir.path().string(), read).kind, TextProblem::Kind::notOpened);
  EXPECT_EQ(readWholeText("", read).kind, TextProblem::Kind::notOpened);
}

TEST(TextSource, MoreThanTheLimitIsNoMemory) {
  test::TempDir dir;
  const std::string text = longText().substr(0, 100000);
  std::string read;
  // The limit is inclusive: 100,000 bytes of text fail with a limit of 99,999 and pass with
  // 100,000.
  EXPECT_EQ(readWholeText(dir.write("plain", text), read, 99999).kind, TextProblem::Kind::noMemory);
  EXPECT_EQ(readWholeText(dir.write("plain", text), read, 100000).kind, TextProblem::Kind::none);
  EXPECT_EQ(read, text);
  for (const PackingCase& packing : test::builtInPackings()) {
    const std::string path = dir.write("packed", test::compressedText(packing.packing, text));
    // For packed files the limit counts unpacked bytes. This text packs to less than its own
    // length, so checking the file's size alone would let it through.
    EXPECT_EQ(readWholeText(path, read, 99999).kind, TextProblem::Kind::noMemory) << packing.name;
    EXPECT_EQ(readWholeText(path, read, 100000).kind, TextProblem::Kind::none) << packing.name;
    EXPECT_EQ(read, text) << packing.name;
  }
}

}  // namespace
}  // namespace tavelo
