// The legacy run's reading of the analysis mode's fixtures: the files whose faults the
// analysis reader mends still give the legacy samples, header and messages, by both the
// serial and the parallel loader.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/header_scan.h"
#include "input/sample_loader.h"
#include "tests/input/analysis_fixture.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

struct Case {
  const char* name;
  const char* fixture;
  int column;
  bool loaded;
  std::vector<float> values;  // the data lines taken, before padding
  std::string title = {};
  std::string names = {};
};

class LegacyReading : public testing::TestWithParam<Case> {};

TEST_P(LegacyReading, IsUnchanged) {
  const Case& c = GetParam();
  using Load = LoadResult (*)(const std::string&, int, const LoadLimits&);
  for (const Load load : {Load{loadSamples}, Load{loadSamplesSerial}}) {
    const std::string path = test::analysisFixturePath(c.fixture);
    const std::optional<HeaderLines> header = scanHeader(path);
    ASSERT_TRUE(header.has_value());
    const LoadResult result = load(path, c.column, LoadLimits{});
    EXPECT_EQ(result.ok(), c.loaded);
    EXPECT_EQ(header->titleText, c.title);
    EXPECT_EQ(header->namesText, c.names);
    if (!c.loaded) {
      EXPECT_EQ(result.error, LoadError::columnError);
      continue;
    }
    ASSERT_EQ(result.set.dataPoints, static_cast<int>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(result.set.samples[i].real(), c.values[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LegacyReading,
    testing::Values(
        // The names row "time;signal" is one field, so column 2 is a column error.
        Case{"DecimalCommaWithSemicolons", "decimal_comma_semicolon.csv", 2, false, {}},
        // Column 2 is the time's fraction digits.
        Case{"DecimalCommaWithTabs", "decimal_comma_tab.dat", 2, true, {0, 1, 2}, "Pump housing"},
        // A quote starts no number: every sample repeats the 0 before the first.
        Case{"QuotedCsv", "quoted.csv", 2, true, {0, 0, 0, 0}},
        // The names row is a data line of its own, taken as 0.
        Case{"SpreadsheetNamesRow", "spreadsheet_header.csv", 2, true, {0, 1.5f, -2.25f, 0.125f}},
        // Each comment line adds a sample; the title and names, lines 3 and 4, are recorded.
        Case{"CommentLines", "comments.dat", 2, true, {0, 0, 0.5f, 0.5f, 0.75f, -0.5f}, "Gearbox", "time strain"},
        // The mark hides the title: the first line is a data line, its column 2 no number.
        Case{"ByteOrderMark", "bom_title.dat", 2, true, {0, 1.25f, 1.31f, 1.4f}, "", "time, strain"},
        // NaN and NA repeat the previous value; an empty field is no field at all.
        Case{"NaN", "nan_field.csv", 2, true, {0, 0.5f, 0.25f, 0.125f, 0.125f, 1}},
        Case{"NA", "na_field.csv", 2, true, {0, 0.5f, 0.5f, 0.125f}},
        Case{"EmptyFieldShiftsTheColumns", "empty_field.csv", 2, true, {0, 0.5f, 0.25f, 20, 1}},
        Case{"ShortLine", "short_line.dat", 3, false, {}, "Strain", "time, a, b"},
        // Every clock time makes its line a header line.
        Case{"ClockTimes", "clock_time.csv", 2, true, {0}},
        Case{"LastLineWithoutLineFeedIsDropped", "no_final_line_feed.dat", 2, true, {1.5f, 2.5f}, "", "time value"}),
    test::RowName());

}  // namespace
}  // namespace tavelo
