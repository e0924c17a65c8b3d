// The summary's rows as text: fields a reader would split or take for a description are
// quoted, a failed row has its message and empty cells, missing peaks leave cells empty.

#include "output/summary_writer.h"

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// A row that succeeded, with a single peak. Of the peak's three numbers only the frequency 50 and
// the height 0.5 appear in the text.
SummaryRow workingRow(std::string input) {
  SummaryRow row;
  row.input = std::move(input);
  row.samples = 4096;
  row.frequency = 1000.0;
  row.rms = 0.1;
  row.unit = "m/s^2";
  row.peaks = {{50.0, 0.5, 205}};
  return row;
}

struct RowCase {
  const char* name;
  AnalysisFormat format;
  SummaryRow row;
  std::string line;
};

class SummaryLine : public testing::TestWithParam<RowCase> {};

TEST_P(SummaryLine, WritesTheRow) {
  SummaryLayout layout;
  layout.format = GetParam().format;
  // Room for two peaks while the rows have one, so a working line ends in two empty cells.
  layout.peaks = 2;
  EXPECT_EQ(summaryLine(layout, GetParam().row), GetParam().line);
}

// Samples and a peak are filled in on purpose: if the writer let any of them through, the expected
// line would not match.
SummaryRow failed(std::string input, std::string status) {
  SummaryRow row;
  row.input = std::move(input);
  row.status = std::move(status);
  row.samples = 12;  // a failed row shows none of its values
  row.peaks = {{50.0, 0.5, 205}};
  return row;
}

// A field is quoted when it holds its own format's separator, a quote or a hash, wherever the hash
// stands, and quotes inside are doubled. A line break turns into a blank, which needs no quotes.
// With two peaks a row has ten cells, so a failed row has eight empty ones after its message and
// keeps its columns aligned.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryLine,
    testing::Values(
        RowCase{"Csv", AnalysisFormat::kCsv, workingRow("a.dat"), "a.dat,ok,4096,1000,0.1,m/s^2,50,0.5,,\n"},
        RowCase{"Tsv", AnalysisFormat::kTsv, workingRow("a.dat"), "a.dat\tok\t4096\t1000\t0.1\tm/s^2\t50\t0.5\t\t\n"},
        RowCase{"CommaInACsvPath", AnalysisFormat::kCsv, workingRow("run 1,2.dat"),
                "\"run 1,2.dat\",ok,4096,1000,0.1,m/s^2,50,0.5,,\n"},
        RowCase{"CommaInATsvPathStaysBare", AnalysisFormat::kTsv, workingRow("a,b.dat"),
                "a,b.dat\tok\t4096\t1000\t0.1\tm/s^2\t50\t0.5\t\t\n"},
        RowCase{"TabInATsvPath", AnalysisFormat::kTsv, workingRow("a\tb.dat"),
                "\"a\tb.dat\"\tok\t4096\t1000\t0.1\tm/s^2\t50\t0.5\t\t\n"},
        RowCase{"QuoteDoubled", AnalysisFormat::kCsv, workingRow("say \"hi\".dat"),
                "\"say \"\"hi\"\".dat\",ok,4096,1000,0.1,m/s^2,50,0.5,,\n"},
        RowCase{"LeadingHashQuoted", AnalysisFormat::kCsv, workingRow("#7.dat"),
                "\"#7.dat\",ok,4096,1000,0.1,m/s^2,50,0.5,,\n"},
        RowCase{"HashWithinQuoted", AnalysisFormat::kTsv, workingRow("run#7.dat"),
                "\"run#7.dat\"\tok\t4096\t1000\t0.1\tm/s^2\t50\t0.5\t\t\n"},
        RowCase{"LineBreaksBecomeBlanks", AnalysisFormat::kCsv, workingRow("a\nb.dat"),
                "a b.dat,ok,4096,1000,0.1,m/s^2,50,0.5,,\n"},
        RowCase{"FailedRowHasOnlyItsMessage", AnalysisFormat::kCsv,
                failed("b.dat", "line 3: column 2 is \"x\", not a number"),
                "b.dat,\"line 3: column 2 is \"\"x\"\", not a number\",,,,,,,,\n"},
        RowCase{"FailedRowInTsv", AnalysisFormat::kTsv, failed("b.dat", "Could not open b.dat."),
                "b.dat\tCould not open b.dat.\t\t\t\t\t\t\t\t\n"}),
    test::RowName());

TEST(SummaryHead, HeadingNamesEveryColumnOnce) {
  SummaryLayout layout;
  layout.peaks = 2;
  layout.bands = true;
  layout.settings = {{"window", "hann"}};
  const std::string head = summaryHead(layout);
  // The leading line break makes sure that the heading is a whole line of its own and the last one
  // of the head.
  EXPECT_TRUE(
      head.ends_with("\ninput,status,samples,sampling_frequency [Hz],rms,unit,peak1_frequency [Hz],"
                     "peak1_height,peak2_frequency [Hz],peak2_height,band_total_level [dB]\n"))
      << head;
  EXPECT_NE(head.find("\n# window: hann\n"), std::string::npos) << head;
  EXPECT_NE(head.find("# peaks: the 2 largest peaks"), std::string::npos) << head;
  // Every line above the heading is a description line.
  const std::string description = head.substr(0, head.rfind("\ninput,") + 1);
  // Steps from one line start to the next. The description was cut just after a line break, so
  // each search finds one and the last step lands exactly on the end.
  for (std::size_t at = 0; at < description.size(); at = description.find('\n', at) + 1) {
    EXPECT_EQ(description[at], '#') << description.substr(at);
  }
}

TEST(SummaryLine, BandTotalWrittenOrLeftEmpty) {
  SummaryLayout layout;
  // The layout decides the columns: with no peaks asked for, the row's peak leaves no cells at
  // all.
  layout.peaks = 0;
  layout.bands = true;
  SummaryRow row = workingRow("a.dat");
  row.bandTotalLevel = -2.5;
  EXPECT_EQ(summaryLine(layout, row), "a.dat,ok,4096,1000,0.1,m/s^2,-2.5\n");
  // An empty unit is written as the word unit, while a missing band total leaves its cell empty
  // behind the comma, so the number of columns stays the same.
  row.unit.clear();
  row.bandTotalLevel.reset();
  EXPECT_EQ(summaryLine(layout, row), "a.dat,ok,4096,1000,0.1,unit,\n");
}

}  // namespace
}  // namespace tavelo
