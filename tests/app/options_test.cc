/*
 * Checks how argument lists become Options, or one error text, without running an analysis. Most
 * tests are tables: a ParseCase row gives arguments with the complete Options they must produce,
 * an ErrorCase row gives the exact message. The expected Options start from a base such as
 * fields(), csvRun() or legacyRun(), and with() changes what the row is about, so a member the row
 * doesn't name is still checked, at the base's value. Further tests hold the parser against its
 * neighbours: the five-field reading, the reader's separator rule, the option table, and the
 * analysis request built from the options.
 */
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/analysis_request.h"
#include "app/command_line.h"
#include "app/option_table.h"
#include "input/table_fields.h"
#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// A build that paints PNG pictures; the refusal of a build without is tested on its own.
OptionsResult parse(const std::vector<std::string_view>& arguments) {
  return parseOptions(arguments, Capabilities{.pngPictures = true});
}

// Takes the base by value, so change works on a private copy and the changed copy is returned. A
// row can then be written as one expression, such as csvRun() with peaks set to 4, and read as the
// difference from an ordinary run.
template <class Change>
Options with(Options options, Change change) {
  change(options);
  return options;
}

// frequencyHz and formatGiven aren't set here, because GivesTheOptions derives both for the row
// before it compares. Members left alone keep what a fresh Options holds, and that is a statement
// too: the final comparison covers them. The two paths are taken by value, so they can be moved
// into place.
Options fields(RunMode mode, std::string input, std::string output, int column, float frequency, int count) {
  Options o;
  o.mode = mode;
  o.fields.inputPath = std::move(input);
  o.fields.outputPath = std::move(output);
  o.fields.column = column;
  o.fields.frequency = frequency;
  o.fields.fieldCount = count;
  return o;
}

// The fields of a csv run of in.dat, column 2 at 100 Hz, to standard output: most rows
// change only a few members of it.
Options csvRun() {
  // The count is 3 for input, column and frequency: the "-" is where the file goes when no OUTPUT
  // was given, and isn't counted. A row whose arguments do name an output, even as "-", sets
  // fieldCount to 4 itself.
  Options o = fields(RunMode::analysisBatch, "in.dat", "-", 2, 100.0f, 3);
  o.format = OutputFormat::csv;
  return o;
}

// Four fields, as out.txt was given. The mode is analysisBatch although the file keeps the old
// layout: one option on the command line is enough for that mode, and legacyBatch is left to five
// plain fields.
Options legacyRun() { return fields(RunMode::analysisBatch, "in.dat", "out.txt", 2, 100.0f, 4); }

// The views point into string literals, which live as long as the program, so GoogleTest can copy
// and keep the rows. A view of a temporary string would dangle by the time the test runs.
struct ParseCase {
  const char* name;
  std::vector<std::string_view> arguments;
  Options expected;
};

// The fixture is instantiated several times; the prefix, Legacy, Fields and so on, keeps the
// registered names apart and must differ within one fixture. The plain TESTs named OptionsParse
// form a suite without a prefix, so they don't clash with this class.
class OptionsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(OptionsParse, GivesTheOptions) {
  const OptionsResult result = parse(GetParam().arguments);
  // Stops the row at an error, since its options would only add misleading differences.
  ASSERT_EQ(result.error, "");
  const Options& o = result.options;
  // A copy, because the parameter is const and two members still have to be filled in.
  Options e = GetParam().expected;
  // Every frequency of the table is exact in single precision, so its double reading is
  // the same number; and --format is given exactly where a row names it.
  e.frequencyHz = e.fields.frequency;
  // The prefix matches both spellings, "--format=csv" and "--format" followed by "csv". A row that
  // only implies a format, such as one with --window=hann, expects false here although its format
  // is csv.
  e.formatGiven = std::any_of(GetParam().arguments.begin(), GetParam().arguments.end(),
                              [](std::string_view a) { return a.starts_with("--format"); });
  // The members one by one first, so that a failure says which one differs.
  EXPECT_EQ(o.mode, e.mode);
  EXPECT_EQ(o.fields.inputPath, e.fields.inputPath);
  EXPECT_EQ(o.fields.outputPath, e.fields.outputPath);
  EXPECT_EQ(o.fields.column, e.fields.column);
  EXPECT_EQ(o.columnName, e.columnName);
  EXPECT_EQ(o.fields.frequency, e.fields.frequency);
  EXPECT_EQ(o.frequencyHz, e.frequencyHz);
  EXPECT_EQ(o.formatGiven, e.formatGiven);
  EXPECT_EQ(o.frequencyColumn, e.frequencyColumn);
  EXPECT_EQ(o.fields.fieldCount, e.fields.fieldCount);
  EXPECT_EQ(o.format, e.format);
  EXPECT_EQ(o.segment, e.segment);
  EXPECT_EQ(o.overlap, e.overlap);
  EXPECT_EQ(o.nfft, e.nfft);
  EXPECT_EQ(o.peaks, e.peaks);
  // The full comparison is for the members not listed above, such as the window, the plot settings
  // or the further channels. A failure on this check alone therefore points to one of those;
  // EXPECT_TRUE doesn't print which. A new member of Options is covered as soon as its operator==
  // compares it.
  EXPECT_TRUE(o == e);
}

// No row here holds an option, so the mode depends on the count alone: five fields run the batch,
// fewer open the window. Numbers are read from their start, so 12abc is column 12 and 1kHz is a
// frequency of 1; beside --accurate the same 1kHz is an error. An argument beginning with a dash
// is still a field when it is a number (-2, -1e3) or the dash alone. A bare "--" is dropped
// without being counted, which is why -in lands in the input's place and the count is still five.
INSTANTIATE_TEST_SUITE_P(
    Legacy, OptionsParse,
    testing::Values(
        ParseCase{"NoArgumentsOpenTheWindow", {}, Options{}},
        ParseCase{"FiveFieldsRunTheBatch",
                  {"in.dat", "out.txt", "2", "100", "x"},
                  fields(RunMode::legacyBatch, "in.dat", "out.txt", 2, 100.0f, 5)},
        ParseCase{"NumbersReadFromTheirStart",
                  {"a", "b", "12abc", "1kHz", "x"},
                  fields(RunMode::legacyBatch, "a", "b", 12, 1.0f, 5)},
        ParseCase{
            "SixFieldsCountFive", {"a", "b", "3", "4", "x", "y"}, fields(RunMode::legacyBatch, "a", "b", 3, 4.0f, 5)},
        ParseCase{"EmptyArgumentIsAnEmptyField",
                  {"", "out", "3", "10", "x"},
                  fields(RunMode::legacyBatch, "", "out", 3, 10.0f, 5)},
        ParseCase{
            "EmptyArgumentsDoNotShiftTheFields", {"in", "", "", "10"}, fields(RunMode::window, "in", "", 0, 10.0f, 4)},
        ParseCase{"NegativeNumbersAreFields",
                  {"in", "out", "-2", "-1e3", "x"},
                  fields(RunMode::legacyBatch, "in", "out", -2, -1000.0f, 5)},
        ParseCase{"DashAloneIsAField", {"-", "-", "1", "8", "x"}, fields(RunMode::legacyBatch, "-", "-", 1, 8.0f, 5)},
        ParseCase{"DoubleDashAloneEndsNothingButItself",
                  {"--", "-in", "out", "1", "8", "x"},
                  fields(RunMode::legacyBatch, "-in", "out", 1, 8.0f, 5)}),
    test::RowName());

// Options and plain fields mix: a field given by its option is taken out of the positional order
// and the plain ones fill what is left. In the first row -c, --frequency and -o name three fields,
// so in.dat can only be INPUT, and the count is four. In FifthFieldWithNamedFieldsOnly column and
// frequency are named, so in.dat, out.txt and x become INPUT, OUTPUT and the fifth field. Column
// and input alone, with nothing that asks for a result, open the window with a count of two. Short
// options take their value attached or apart, as -c2 or -c 2.
INSTANTIATE_TEST_SUITE_P(Fields, OptionsParse,
                         testing::Values(ParseCase{"NamedFieldsTakeTheirPlaces",
                                                   {"-c", "2", "in.dat", "--frequency=100", "-oout.txt", "--accurate"},
                                                   with(legacyRun(), [](Options& o) { o.accurate = true; })},
                                         ParseCase{"OptionAfterTheFields",
                                                   {"in.dat", "out.txt", "2", "100", "--accurate"},
                                                   with(legacyRun(), [](Options& o) { o.accurate = true; })},
                                         ParseCase{"FifthFieldWithAnOption",
                                                   {"in.dat", "out.txt", "2", "100", "x", "--missing=zero"},
                                                   with(legacyRun(),
                                                        [](Options& o) {
                                                          o.missing = MissingRule::kZero;
                                                          // The trailing x counts as the fifth field, but the
                                                          // mode stays analysisBatch, as --missing makes this
                                                          // a run with options.
                                                          o.fields.fieldCount = 5;
                                                        })},
                                         ParseCase{"FifthFieldWithNamedFieldsOnly",
                                                   {"-c2", "-f", "100", "in.dat", "out.txt", "x"},
                                                   with(legacyRun(), [](Options& o) { o.fields.fieldCount = 5; })},
                                         ParseCase{"NamedFieldsWithoutResultOpenTheWindow",
                                                   {"-c", "3", "in.dat"},
                                                   fields(RunMode::window, "in.dat", "", 3, 0.0f, 2)},
                                         ParseCase{"ColumnByName",
                                                   {"--format=csv", "in.dat", "-c", "voltage", "-f", "100"},
                                                   with(csvRun(),
                                                        [](Options& o) {
                                                          // A column given by name leaves the number at 0, and
                                                          // columnName carries the text. The two can't be
                                                          // confused in such a run, because 0 itself is
                                                          // refused as a value for --column there.
                                                          o.fields.column = 0;
                                                          o.columnName = "voltage";
                                                        })},
                                         ParseCase{"FrequencyFromAColumn",
                                                   {"--format", "csv", "in.dat", "-c2", "--frequency", "from-column:1"},
                                                   with(csvRun(),
                                                        [](Options& o) {
                                                          // from-column replaces the number, so the frequency
                                                          // is 0 and frequencyColumn says which column to take
                                                          // it from. It still counts as a given field, and
                                                          // fieldCount stays at three.
                                                          o.fields.frequency = 0.0f;
                                                          o.frequencyColumn = 1;
                                                        })},
                                         ParseCase{"DoubleDashMakesADashedNameAField",
                                                   {"--format=csv", "-c2", "-f100", "--", "-in.dat"},
                                                   with(csvRun(), [](Options& o) { o.fields.inputPath = "-in.dat"; })},
                                         ParseCase{"OutputDirTakesEveryFieldAsInput",
                                                   {"--output-dir=out", "-c", "2", "-f", "100", "a.dat", "b.dat",
                                                    "c.dat", "d.dat", "e.dat", "f.dat"},
                                                   with(Options{},
                                                        [](Options& o) {
                                                          o.mode = RunMode::analysisBatch;
                                                          o.fields.column = 2;
                                                          o.fields.frequency = 100.0f;
                                                          // With an output folder the plain arguments are
                                                          // inputs, however many there are, and go to
                                                          // inputPaths instead of the five places. That leaves
                                                          // column and frequency as the counted fields, hence
                                                          // 2, while fields.inputPath and fields.outputPath
                                                          // keep their defaults. Six inputs are more than the
                                                          // five places could hold, so the row would fail if
                                                          // one of them were still read as a field.
                                                          o.fields.fieldCount = 2;
                                                          o.outputDir = "out";
                                                          o.inputPaths = {"a.dat", "b.dat", "c.dat",
                                                                          "d.dat", "e.dat", "f.dat"};
                                                        })},
                                         ParseCase{"OutputDirWithAPictureFormatAlone",
                                                   {"--output-dir=out", "--plot=PNG", "-c2", "-f100", "a.dat"},
                                                   with(Options{},
                                                        [](Options& o) {
                                                          o.mode = RunMode::analysisBatch;
                                                          o.fields.column = 2;
                                                          o.fields.frequency = 100.0f;
                                                          o.fields.fieldCount = 2;
                                                          o.outputDir = "out";
                                                          o.inputPaths = {"a.dat"};
                                                          // A bare format word may stand for a file name only
                                                          // beside --output-dir. plotPath keeps it as typed,
                                                          // capitals included, while plotFormat holds the
                                                          // kind. The same word in a run with a single output
                                                          // is refused, as PlotFormatAloneWithoutOutputDir
                                                          // shows.
                                                          o.plotPath = "PNG";
                                                          o.plotFormat = PlotFormat::png;
                                                        })}),
                         test::RowName());

// The rows follow three effects of an option: the member it sets, the format it implies, and where
// the result goes. --window, --segment or --nfft ask for the analysis file, so csvRun() is their
// base; reading and plot options leave the layout alone and start from legacyRun() when OUTPUT is
// out.txt. Of a repeated option the last value counts, so --format=tsv followed by --format=csv is
// a csv run. Help goes further: in HelpWinsOverEverything the invalid --window=foo is passed over,
// and in -hc2 the h is found inside a cluster of short options.
INSTANTIATE_TEST_SUITE_P(
    Analysis, OptionsParse,
    testing::Values(
        ParseCase{"AnalysisOptionImpliesCsv",
                  {"in.dat", "-c2", "-f100", "--window=hann"},
                  with(csvRun(),
                       [](Options& o) {
                         // The parameter is 0 for hann, as for the other windows that take none.
                         // windowGiven records that the option was typed; rows that reach csv in
                         // another way, such as by --segment, leave it at its default.
                         o.window = {WindowKind::kHann, 0.0};
                         o.windowGiven = true;
                       })},
        ParseCase{"TsvKeptWithAnalysisOption",
                  {"in.dat", "-", "2", "100", "--format=tsv", "--detrend=linear", "--scaling", "spectrum"},
                  with(csvRun(),
                       [](Options& o) {
                         // An explicit tsv is kept; an analysis option implies csv only where no
                         // format was given. The count is 4 because the "-" was typed as OUTPUT,
                         // unlike in csvRun(), where the same path is filled in.
                         o.format = OutputFormat::tsv;
                         o.detrend = Detrend::kLinear;
                         o.scaling = Scaling::kSpectrum;
                         o.fields.fieldCount = 4;
                       })},
        ParseCase{"KaiserWithBeta",
                  {"in.dat", "-c2", "-f100", "--window=kaiser:8.6"},
                  with(csvRun(),
                       [](Options& o) {
                         // 8.6 has no exact double, yet comparing with == works: the parsed text
                         // and this literal are both rounded to the nearest double and so end up
                         // as the same value. The number is kaiser's beta, for which 0 to 700 is
                         // allowed.
                         o.window = {WindowKind::kKaiser, 8.6};
                         o.windowGiven = true;
                       })},
        ParseCase{"TukeyWithAlpha",
                  {"in.dat", "-c2", "-f100", "--window=tukey:0.25"},
                  with(csvRun(),
                       [](Options& o) {
                         o.window = {WindowKind::kTukey, 0.25};
                         o.windowGiven = true;
                       })},
        ParseCase{"SegmentWithDefaultOverlap",
                  {"in.dat", "-c2", "-f100", "--segment=4097", "--average=median"},
                  with(csvRun(),
                       [](Options& o) {
                         // Only the segment is set: overlap stays as in a fresh Options, so the
                         // parser doesn't fill in a number for a missing --overlap. 4097 is odd
                         // and no power of two, and is taken as it is.
                         o.segment = 4097;
                         o.average = Average::kMedian;
                       })},
        ParseCase{"SegmentOverlapAndNfft",
                  {"in.dat", "-c2", "-f100", "--segment", "256", "--overlap=0", "--nfft=256"},
                  with(csvRun(),
                       [](Options& o) {
                         // Both limits at their allowed edge: the overlap may be 0, and nfft may
                         // equal the segment. The refused neighbours are among the OptionsError
                         // rows: overlap 64 with segment 64, and nfft 32 with segment 64.
                         o.segment = 256;
                         o.overlap = 0;
                         o.nfft = 256;
                       })},
        ParseCase{"NfftWithoutSegment",
                  {"in.dat", "-c2", "-f100", "--nfft=3"},
                  with(csvRun(), [](Options& o) { o.nfft = 3; })},
        ParseCase{"PeaksAloneTakesTen",
                  {"in.dat", "out.txt", "2", "100", "--peaks"},
                  with(legacyRun(),
                       [](Options& o) {
                         // A bare --peaks means ten peaks. The format becomes csv even though
                         // OUTPUT ends in .txt, while path and count stay those of legacyRun().
                         o.peaks = 10;
                         o.format = OutputFormat::csv;  // peaks are found in the analysis file's estimate
                       })},
        ParseCase{"PeaksValueOnlyWithEquals",
                  {"--peaks=3", "in.dat", "out.txt", "2", "100"},
                  with(legacyRun(),
                       [](Options& o) {
                         // The count is attached with an equals sign, so the argument after it,
                         // in.dat, is free to be INPUT.
                         o.peaks = 3;
                         o.format = OutputFormat::csv;
                       })},
        ParseCase{"PeaksWithoutOutputWriteTheTableAlone",
                  {"in.dat", "-c2", "-f100", "--peaks=4"},
                  with(csvRun(),
                       [](Options& o) {
                         // No OUTPUT and no --format: the output path is empty rather than
                         // csvRun()'s "-", so just the peaks table goes to standard output. Had
                         // the path stayed "-", file and table would share that stream, a mix the
                         // parser refuses in PeaksAndTheFileBothOnStandardOutput.
                         o.peaks = 4;
                         o.fields.outputPath = "";
                       })},
        ParseCase{"PeaksThenAFileNamedAsANumber",
                  {"--peaks", "./5", "-c2", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // --peaks doesn't take the next argument, so the count is the default 10
                         // and ./5 is INPUT. A bare 5 in that place is refused with the advice to
                         // write --peaks=5 or ./5; the ./ is what marks it as a file.
                         o.peaks = 10;
                         o.fields.inputPath = "./5";
                         o.fields.outputPath = "";
                       })},
        ParseCase{"PeaksWithAFormatWriteTheFileToItsPath",
                  {"in.dat", "-c2", "-f100", "--peaks", "--format=csv", "-o", "out.csv"},
                  with(csvRun(),
                       [](Options& o) {
                         // With a format and an output path both results have a place: the table
                         // on standard output and the csv file in out.csv. -o adds the fourth
                         // field.
                         o.peaks = 10;
                         o.fields.outputPath = "out.csv";
                         o.fields.fieldCount = 4;
                       })},
        ParseCase{
            "PlotWithViewSettings",
            {"in.dat", "out.txt", "2", "100", "--plot=Spectrum.SVG", "--db", "--log-frequency", "--plot-size=800x600"},
            with(legacyRun(),
                 [](Options& o) {
                   // The extension is matched without regard to case, but the path is kept as
                   // typed. The picture options don't change the layout, so the text output stays
                   // legacy. In 800x600 the width comes first.
                   o.plotPath = "Spectrum.SVG";
                   o.plotFormat = PlotFormat::svg;
                   o.db = true;
                   o.logFrequency = true;
                   o.plotWidth = 800;
                   o.plotHeight = 600;
                 })},
        ParseCase{"SmallestPlot",
                  {"in.dat", "out.txt", "2", "100", "--plot=a.svg", "--plot-size=16x16"},
                  with(legacyRun(),
                       [](Options& o) {
                         // 16 is the smallest side accepted; 8x8 is refused in PlotSizeTooSmall.
                         o.plotPath = "a.svg";
                         o.plotFormat = PlotFormat::svg;
                         o.plotWidth = 16;
                         o.plotHeight = 16;
                       })},
        ParseCase{"LargestPngPlotInAFolder",
                  {"in.dat", "out.txt", "2", "100", "--plot=pictures/a.PNG", "--plot-size=16384x16384"},
                  with(legacyRun(),
                       [](Options& o) {
                         // 16384 is the largest side, accepted here for both sides at once and for
                         // a PNG; 16385x16 is refused. The folder in front doesn't hide the
                         // extension, and .PNG in capitals counts.
                         o.plotPath = "pictures/a.PNG";
                         o.plotFormat = PlotFormat::png;
                         o.plotWidth = 16384;
                         o.plotHeight = 16384;
                       })},
        ParseCase{"ReadingOptions",
                  {"in.dat", "out.txt", "2", "100", "--decimal-comma", "--separator=;\t", "--missing", "previous"},
                  with(legacyRun(),
                       [](Options& o) {
                         // The separators are a set of characters given as one text, here a
                         // semicolon and a tab, and are stored in the order typed. A comma
                         // couldn't be among them, as --decimal-comma uses it inside numbers.
                         o.decimalComma = true;
                         o.separators = ";\t";
                         o.missing = MissingRule::kPrevious;
                       })},
        // Every run with an option reads by the analysis mode's rules, whatever its layout.
        ParseCase{"LegacyLayoutTakesEveryReadingOption",
                  {"--format=legacy", "in.dat", "out.txt", "-c", "volts", "-f", "from-column:1", "--missing=zero",
                   "--separator=;", "--decimal-comma"},
                  with(legacyRun(),
                       [](Options& o) {
                         // A column by name and a frequency from a column are open to the legacy
                         // layout as well, since --format=legacy is itself an option and so puts
                         // the run in the analysis mode. The two numbers in fields are 0 because
                         // columnName and frequencyColumn replace them.
                         o.fields.column = 0;
                         o.columnName = "volts";
                         o.fields.frequency = 0.0f;
                         o.frequencyColumn = 1;
                         o.missing = MissingRule::kZero;
                         o.separators = ";";
                         o.decimalComma = true;
                       })},
        ParseCase{"AccurateTakesEveryReadingOption",
                  {"--accurate", "in.dat", "out.txt", "-c", "volts", "-f", "from-column:time", "--missing=previous",
                   "--separator= ", "--decimal-comma"},
                  with(legacyRun(),
                       [](Options& o) {
                         // The text after from-column: decides which member is set. "1" is a
                         // number and sets frequencyColumn in the row above; "time" isn't and sets
                         // frequencyColumnName here. The other member of the two keeps its
                         // default.
                         o.accurate = true;
                         o.fields.column = 0;
                         o.columnName = "volts";
                         o.fields.frequency = 0.0f;
                         o.frequencyColumnName = "time";
                         o.missing = MissingRule::kPrevious;
                         o.separators = " ";
                         o.decimalComma = true;
                       })},
        ParseCase{"FrequencyColumnByName",
                  {"--format=csv", "in.dat", "-c2", "-f", "from-column:Time (s)"},
                  with(csvRun(),
                       [](Options& o) {
                         // The name is the whole rest of the argument, with its blank and
                         // parentheses; nothing is split off as a unit.
                         o.fields.frequency = 0.0f;
                         o.frequencyColumnName = "Time (s)";
                       })},
        ParseCase{"FrequencyFromPreamble",
                  {"--format=csv", "in.dat", "-c2", "-f", "from-preamble"},
                  with(csvRun(),
                       [](Options& o) {
                         // from-preamble has a flag of its own and leaves the frequency at 0: at
                         // this point it is only settled where the number has to come from.
                         o.fields.frequency = 0.0f;
                         o.frequencyFromPreamble = true;
                       })},
        ParseCase{"SkipGivesThePreamblesLength",
                  {"--format=csv", "in.dat", "-c2", "-f100", "--skip=12"},
                  with(csvRun(), [](Options& o) { o.skip = 12; })},
        ParseCase{"SkipZeroSaysThereIsNone",
                  {"--format=csv", "in.dat", "-c2", "-f100", "--skip", "0"},
                  with(csvRun(), [](Options& o) { o.skip = 0; })},
        ParseCase{"ExponentFrequencyReadWhole",
                  {"in.dat", "-c2", "-f", "1e3", "--format=csv"},
                  with(csvRun(), [](Options& o) { o.fields.frequency = 1000.0f; })},
        ParseCase{"LastValueWins", {"in.dat", "-c2", "-f100", "--format=tsv", "--format=csv"}, csvRun()},
        ParseCase{
            "HelpWinsOverEverything", {"in.dat", "--window=foo", "-h"}, fields(RunMode::help, "", "", 0, 0.0f, 0)},
        ParseCase{"HelpInAShortCluster", {"-hc2"}, fields(RunMode::help, "", "", 0, 0.0f, 0)},
        ParseCase{"Version", {"--version"}, fields(RunMode::version, "", "", 0, 0.0f, 0)}),
    test::RowName());

// message holds the entire text, so changing a word of an error means changing its rows here. As
// in ParseCase, the views rest on string literals.
struct ErrorCase {
  const char* name;
  std::vector<std::string_view> arguments;
  std::string_view message;
};

// Some prefixes, Channels and Summary, are used for OptionsParse too. That is allowed because a
// prefix has to differ only among the instantiations of one fixture.
class OptionsError : public testing::TestWithParam<ErrorCase> {};

// ok() and the text are checked separately: the first says that the run is refused, the second
// what the user reads. The comparison is exact, including the closing pointer to the help.
TEST_P(OptionsError, NamesTheArgumentAndPointsToHelp) {
  const OptionsResult result = parse(GetParam().arguments);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, GetParam().message);
}

// Messages name the place the way it was given: a plain 1kHz is reported for FREQUENCY, a value
// after -f for --frequency. Where a value's own rule has more to say, its text follows in
// parentheses; for kaiser:8x that is parseWindow's error. A bad value is reported ahead of missing
// fields, so --format=xml is named and not the absent INPUT, and of two wrong options the first is
// named. Control characters are shown as escapes: the byte 1b in the argument becomes the four
// characters \x1b in the message, which keeps a terminal from acting on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsError,
    testing::Values(
        ErrorCase{"UnknownLongOption", {"in", "out", "1", "2", "--foo"}, "unknown option '--foo'; see 'tavelo --help'"},
        ErrorCase{"UnknownLongOptionWithValue", {"--foo=3"}, "unknown option '--foo'; see 'tavelo --help'"},
        ErrorCase{"NoAbbreviations", {"--acc"}, "unknown option '--acc'; see 'tavelo --help'"},
        ErrorCase{"UnknownShortOption", {"-x"}, "unknown option '-x'; see 'tavelo --help'"},
        ErrorCase{"DashedFileName", {"-in.dat", "out", "1", "2", "x"}, "unknown option '-i'; see 'tavelo --help'"},
        ErrorCase{
            "BadWindow", {"in", "-c2", "-f1", "--window=foo"}, "invalid value 'foo' for --window; see 'tavelo --help'"},
        ErrorCase{"KaiserWithoutBeta",
                  {"in", "-c2", "-f1", "--window=kaiser"},
                  "invalid value 'kaiser' for --window (kaiser needs a parameter: kaiser:BETA); see 'tavelo --help'"},
        ErrorCase{"TukeyAlphaAboveOne",
                  {"in", "-c2", "-f1", "--window=tukey:1.5"},
                  "invalid value 'tukey:1.5' for --window (tukey's ALPHA must be a number from 0 to 1, not \"1.5\"); "
                  "see 'tavelo --help'"},
        ErrorCase{"KaiserBetaNotANumber",
                  {"in", "-c2", "-f1", "--window=kaiser:8x"},
                  "invalid value 'kaiser:8x' for --window (kaiser's BETA must be a number from 0 to 700, not \"8x\"); "
                  "see 'tavelo --help'"},
        ErrorCase{"HannWithParameter",
                  {"in", "-c2", "-f1", "--window=hann:2"},
                  "invalid value 'hann:2' for --window (hann takes no parameter); see 'tavelo --help'"},
        ErrorCase{
            "SegmentZero", {"in", "-c2", "-f1", "--segment=0"}, "invalid value '0' for --segment; see 'tavelo --help'"},
        ErrorCase{"SegmentNotWhole",
                  {"in", "-c2", "-f1", "--segment=4k"},
                  "invalid value '4k' for --segment; see 'tavelo --help'"},
        ErrorCase{"OverlapNotBelowSegment",
                  {"in", "-c2", "-f1", "--segment=64", "--overlap=64"},
                  "invalid value '64' for --overlap (must be below the segment length 64); see 'tavelo --help'"},
        ErrorCase{"OverlapNegative",
                  {"in", "-c2", "-f1", "--segment=64", "--overlap=-1"},
                  "invalid value '-1' for --overlap; see 'tavelo --help'"},
        ErrorCase{"OverlapWithoutSegment",
                  {"in", "-c2", "-f1", "--overlap=8"},
                  "--overlap needs --segment; see 'tavelo --help'"},
        ErrorCase{"AverageWithoutSegment",
                  {"in", "-c2", "-f1", "--average=median"},
                  "--average needs --segment; see 'tavelo --help'"},
        ErrorCase{"NfftBelowSegment",
                  {"in", "-c2", "-f1", "--segment=64", "--nfft=32"},
                  "invalid value '32' for --nfft (must not be below the segment length 64); see 'tavelo --help'"},
        ErrorCase{"AnalysisOptionWithLegacyFormat",
                  {"in", "out", "2", "1", "--format=legacy", "--detrend=none"},
                  "--detrend needs --format=csv or --format=tsv; see 'tavelo --help'"},
        ErrorCase{"AccurateWithCsv",
                  {"in", "-c2", "-f1", "--accurate", "--format=csv"},
                  "--accurate writes the legacy layout; it cannot be combined with --format=csv; see 'tavelo --help'"},
        ErrorCase{"AccurateWithAnalysisOption",
                  {"in", "-c2", "-f1", "--accurate", "--window=hann"},
                  "--accurate writes the legacy layout; it cannot be combined with --window; see 'tavelo --help'"},
        ErrorCase{"BadFormat", {"--format=xml"}, "invalid value 'xml' for --format; see 'tavelo --help'"},
        ErrorCase{"MissingValueAtTheEnd", {"in", "--window"}, "option '--window' needs a value; see 'tavelo --help'"},
        ErrorCase{"MissingShortValue", {"in", "-c"}, "option '--column' needs a value; see 'tavelo --help'"},
        ErrorCase{"FlagWithValue", {"--accurate=yes"}, "option '--accurate' takes no value; see 'tavelo --help'"},
        ErrorCase{"PeaksZero", {"--peaks=0"}, "invalid value '0' for --peaks; see 'tavelo --help'"},
        ErrorCase{"PlotOfOtherKind",
                  {"--plot=a.jpg"},
                  "invalid value 'a.jpg' for --plot (the file name ends in .svg or .png); see 'tavelo --help'"},
        ErrorCase{"PlotSizeTooSmall",
                  {"--plot=a.svg", "--plot-size=8x8"},
                  "invalid value '8x8' for --plot-size (WIDTHxHEIGHT, each from 16 to 16384); see 'tavelo --help'"},
        ErrorCase{"DbWithoutPlot", {"in", "out", "1", "2", "--db"}, "--db needs --plot; see 'tavelo --help'"},
        ErrorCase{"BadMissingRule", {"--missing=skip"}, "invalid value 'skip' for --missing; see 'tavelo --help'"},
        ErrorCase{"FrequencyWithUnit",
                  {"in", "out", "2", "1kHz", "--accurate"},
                  "invalid value '1kHz' for FREQUENCY; see 'tavelo --help'"},
        ErrorCase{"FrequencyWithThousandsComma",
                  {"in", "out", "2", "-f", "1,000", "--accurate"},
                  "invalid value '1,000' for --frequency; see 'tavelo --help'"},
        ErrorCase{"FrequencyZero",
                  {"in", "out", "2", "0", "--accurate"},
                  "invalid value '0' for FREQUENCY; see 'tavelo --help'"},
        ErrorCase{"FrequencyBeyondSinglePrecision",
                  {"in", "out", "2", "1e39", "--accurate"},
                  "invalid value '1e39' for FREQUENCY; see 'tavelo --help'"},
        ErrorCase{"ColumnWithPoint",
                  {"in", "out", "2.7", "100", "--accurate"},
                  "invalid value '2.7' for COLUMN; see 'tavelo --help'"},
        ErrorCase{"ColumnZero",
                  {"in", "out", "-c", "0", "100", "--accurate"},
                  "invalid value '0' for --column; see 'tavelo --help'"},
        ErrorCase{"ColumnNameInTheWindow",
                  {"in", "out", "-c", "volts"},
                  "invalid value 'volts' for --column; see 'tavelo --help'"},
        ErrorCase{"FromColumnZero",
                  {"in", "out", "2", "from-column:0", "--accurate"},
                  "invalid value 'from-column:0' for FREQUENCY; see 'tavelo --help'"},
        ErrorCase{"SkipNegative",
                  {"in", "-c2", "-f1", "--skip=-1", "--format=csv"},
                  "invalid value '-1' for --skip; see 'tavelo --help'"},
        ErrorCase{"SkipNotANumber",
                  {"in", "-c2", "-f1", "--skip=ten", "--format=csv"},
                  "invalid value 'ten' for --skip; see 'tavelo --help'"},
        ErrorCase{"FromColumnWithoutColumn",
                  {"in", "-c2", "-f", "from-column:", "--format=csv"},
                  "invalid value 'from-column:' for --frequency; see 'tavelo --help'"},
        ErrorCase{"FrequencyTooSmallForTheLegacyLayout",
                  {"in", "out", "2", "1e-50", "--accurate"},
                  "invalid value '1e-50' for FREQUENCY; see 'tavelo --help'"},
        ErrorCase{"FrequencyBelowTheDoubleRange",
                  {"in", "-c2", "-f", "1e-400", "--format=csv"},
                  "invalid value '1e-400' for --frequency; see 'tavelo --help'"},
        ErrorCase{"FrequencyBeyondTheDoubleRange",
                  {"in", "-c2", "-f", "1e309", "--format=tsv"},
                  "invalid value '1e309' for --frequency; see 'tavelo --help'"},
        ErrorCase{"FrequencyInfinite",
                  {"in", "-c2", "-f", "inf", "--format=csv"},
                  "invalid value 'inf' for --frequency; see 'tavelo --help'"},
        ErrorCase{"FrequencyNegativeInCsv",
                  {"in", "-c2", "-f", "-100", "--format=csv"},
                  "invalid value '-100' for --frequency; see 'tavelo --help'"},
        ErrorCase{"TooManyFields",
                  {"in", "out", "2", "100", "x", "y", "--accurate"},
                  "unexpected argument 'y'; see 'tavelo --help'"},
        ErrorCase{"MissingInput", {"--format=csv"}, "missing INPUT; see 'tavelo --help'"},
        ErrorCase{
            "MissingOutputOfALegacyFile", {"in", "-c2", "-f1", "--accurate"}, "missing OUTPUT; see 'tavelo --help'"},
        ErrorCase{"MissingColumn", {"in", "out", "--accurate"}, "missing COLUMN; see 'tavelo --help'"},
        ErrorCase{"MissingFrequency", {"in", "out", "3", "--accurate"}, "missing FREQUENCY; see 'tavelo --help'"},
        ErrorCase{"OutputDirWithoutFiles",
                  {"--output-dir=d", "-c1", "-f1"},
                  "--output-dir needs at least one input file; see 'tavelo --help'"},
        ErrorCase{"OutputDirWithoutColumn",
                  {"--output-dir=d", "-f1", "a"},
                  "--output-dir needs --column; see 'tavelo --help'"},
        ErrorCase{"OutputDirWithOutput",
                  {"--output-dir=d", "-o", "x", "-c1", "-f1", "a"},
                  "--output and --output-dir cannot be combined; see 'tavelo --help'"},
        // A count after a blank would be taken for INPUT and the input for OUTPUT.
        ErrorCase{"PeaksCountAfterABlank",
                  {"--peaks", "5", "sig.csv", "-c", "x", "-f", "100"},
                  "option '--peaks' takes its value only as --peaks=K: write --peaks=5 for a count, or ./5 for a "
                  "file named 5; see 'tavelo --help'"},
        ErrorCase{"PeaksCountAfterABlankAtTheEnd",
                  {"sig.csv", "-c", "x", "-f", "100", "--peaks", "12"},
                  "option '--peaks' takes its value only as --peaks=K: write --peaks=12 for a count, or ./12 for a "
                  "file named 12; see 'tavelo --help'"},
        ErrorCase{"PeaksAndTheFileBothOnStandardOutput",
                  {"in.dat", "-c2", "-f100", "--peaks", "--format=csv"},
                  "--peaks writes its table to standard output; give the analysis file an OUTPUT path; see "
                  "'tavelo --help'"},
        ErrorCase{"PeaksAndTheFileOnADash",
                  {"in.dat", "-", "2", "100", "--peaks=3"},
                  "--peaks writes its table to standard output; give the analysis file an OUTPUT path; see "
                  "'tavelo --help'"},
        ErrorCase{"EmptyOutputOption",
                  {"in", "-c2", "-f1", "--format=csv", "-o", ""},
                  "--output is an empty path; see 'tavelo --help'"},
        ErrorCase{"EmptyOutputAfterEquals",
                  {"in", "-c2", "-f1", "--window=hann", "--output="},
                  "--output is an empty path; see 'tavelo --help'"},
        ErrorCase{
            "EmptyOutputField", {"in", "", "2", "100", "--format=tsv"}, "OUTPUT is an empty path; see 'tavelo --help'"},
        ErrorCase{"EmptyOutputOfTheLegacyLayout",
                  {"--accurate", "in", "", "2", "100"},
                  "OUTPUT is an empty path; see 'tavelo --help'"},
        ErrorCase{"EmptyOutputOfAPeaksTable",
                  {"in", "-c2", "-f1", "--peaks", "-o", ""},
                  "--output is an empty path; see 'tavelo --help'"},
        ErrorCase{
            "EmptyInput", {"", "out.csv", "2", "100", "--format=csv"}, "INPUT is an empty path; see 'tavelo --help'"},
        ErrorCase{"OutputDirEmpty",
                  {"--output-dir=", "-c1", "-f1", "a"},
                  "invalid value '' for --output-dir (a folder); see 'tavelo --help'"},
        ErrorCase{"OutputDirWithAnEmptyFile",
                  {"--output-dir=d", "-c1", "-f1", "a", ""},
                  "--output-dir: an input FILE is an empty path; see 'tavelo --help'"},
        ErrorCase{"PlotWithoutName",
                  {"in", "out", "1", "2", "--plot=.svg"},
                  "invalid value '.svg' for --plot (the file needs a name before its extension); see 'tavelo --help'"},
        ErrorCase{"PlotFormatAloneWithoutOutputDir",
                  {"in", "out", "1", "2", "--plot=svg"},
                  "invalid value 'svg' for --plot (the file name ends in .svg or .png; a format alone is for "
                  "--output-dir); see 'tavelo --help'"},
        ErrorCase{"PlotWithoutNameInAFolder",
                  {"in", "out", "1", "2", "--plot=pictures/.PNG"},
                  "invalid value 'pictures/.PNG' for --plot (the file needs a name before its extension); see "
                  "'tavelo --help'"},
        ErrorCase{"PlotSizeTooLarge",
                  {"--plot=a.svg", "--plot-size=16385x16"},
                  "invalid value '16385x16' for --plot-size (WIDTHxHEIGHT, each from 16 to 16384); see "
                  "'tavelo --help'"},
        ErrorCase{"PlotWithAccurate",
                  {"in", "out", "1", "2", "--accurate", "--plot=a.svg"},
                  "--plot cannot be combined with --accurate; see 'tavelo --help'"},
        ErrorCase{"ControlCharactersShownEscaped",
                  {"--format=c\x1b[2Jsv"},
                  "invalid value 'c\\x1b[2Jsv' for --format; see 'tavelo --help'"},
        ErrorCase{"FirstErrorIsReported",
                  {"--window=foo", "--bar"},
                  "invalid value 'foo' for --window; see 'tavelo --help'"}),
    test::RowName());

// Several channels: a list, a range, names, a repeated -c and all; more than one
// implies the analysis file.
INSTANTIATE_TEST_SUITE_P(
    Channels, OptionsParse,
    testing::Values(
        ParseCase{"RepeatedColumnAddsChannels",
                  {"in.dat", "-c2", "-c", "3", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // The first channel is in fields.column and moreChannels holds the ones
                         // after it, as pairs of number and name. Column 2 comes from csvRun(), so
                         // only the pair for column 3 is new.
                         o.moreChannels = {{3, ""}};
                       })},
        ParseCase{"ColumnListInItsOrder",
                  {"in.dat", "--column=2,5,3", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // 2,5,3 keeps its order: 2 is the first channel, then 5 and 3. Sorting
                         // the list would fail this row.
                         o.moreChannels = {{5, ""}, {3, ""}};
                       })},
        ParseCase{"ColumnRange",
                  {"in.dat", "-c", "2-4", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // The range is expanded with both ends, to 2, 3 and 4, and leaves no
                         // trace as a range. So 2-2 in the next row gives the same options as a
                         // plain column 2.
                         o.moreChannels = {{3, ""}, {4, ""}};
                       })},
        ParseCase{"RangeOfOneColumnIsThatColumn", {"in.dat", "-c", "2-2", "-f100", "--format=csv"}, csvRun()},
        ParseCase{"ColumnNames",
                  {"in.dat", "-c", "strain,temperature", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // A named channel has 0 as its number: the first one in fields.column,
                         // the second in its pair.
                         o.fields.column = 0;
                         o.columnName = "strain";
                         o.moreChannels = {{0, "temperature"}};
                       })},
        ParseCase{"NamesAndNumbersMixed",
                  {"in.dat", "-c", "1-2,strain", "-c", "7", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // Lists and repeated options add to one sequence: 1-2,strain gives 1, 2
                         // and the name, then -c 7 appends 7. The first goes to fields.column, the
                         // rest to moreChannels in that order.
                         o.fields.column = 1;
                         o.moreChannels = {{2, ""}, {0, "strain"}, {7, ""}};
                       })},
        ParseCase{"AllColumns",
                  {"in.dat", "-c", "all", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // The parser works from the arguments alone and can't list the input's
                         // columns, so "all" becomes a flag, with column 0 and no further
                         // channels.
                         o.fields.column = 0;
                         o.allChannels = true;
                       })},
        ParseCase{"PositionalColumnList",
                  {"in.dat", "out.tsv", "2,3", "100", "--format=tsv"},
                  with(csvRun(),
                       [](Options& o) {
                         // The COLUMN field takes the same list syntax as --column: 2 is the
                         // column, 3 a further channel. A list counts as one field, hence four
                         // with INPUT, OUTPUT and FREQUENCY.
                         o.fields.outputPath = "out.tsv";
                         o.fields.fieldCount = 4;
                         o.format = OutputFormat::tsv;
                         o.moreChannels = {{3, ""}};
                       })},
        ParseCase{"ReferenceAndEstimates",
                  {"in.dat", "-c", "3,4", "--reference=force", "--estimate=h1,coherence", "--segment=256", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // The reference is kept apart from the channels compared with it, here by
                         // name with the number 0. --estimate replaces the default choice, which
                         // is the PSD alone, instead of adding to it, so psd is false. The segment
                         // is needed for the row to pass: coherence without --segment is refused.
                         o.fields.column = 3;
                         o.moreChannels = {{4, ""}};
                         o.reference = ChannelChoice{0, "force"};
                         o.estimates = ChannelEstimates{.psd = false, .coherence = true, .h1 = true};
                         o.segment = 256;
                       })},
        ParseCase{"ReferenceWithOneChannelAndEveryEstimate",
                  {"in.dat", "-c3", "--reference", "1", "--estimate=psd,csd,coherence,h1,h2", "--segment=8", "-f100"},
                  with(csvRun(),
                       [](Options& o) {
                         // One channel after -c is enough, because the reference is the second
                         // one. It was given as a number, so its pair is 1 with an empty name, the
                         // reverse of the row above. Naming the five estimates sets the five
                         // flags.
                         o.fields.column = 3;
                         o.reference = ChannelChoice{1, ""};
                         o.estimates = ChannelEstimates{true, true, true, true, true};
                         o.segment = 8;
                       })},
        ParseCase{"PsdAloneNeedsNoReference", {"in.dat", "-c2", "--estimate=psd", "-f100"}, csvRun()}),
    test::RowName());

// A repeated column is found across options as well: after -c2-4 the value 3 is refused, and the
// message quotes the value in which the repeat stands. In the positional 4,1-5 the repeat comes
// out of the range, and the message says COLUMN. Other rows concern combinations: the legacy
// layout holds one channel, a reference must not be among the channels it is compared with, by
// number or by name, and -c 2 with --reference=1 already counts as more than one channel for
// --db-reference.
INSTANTIATE_TEST_SUITE_P(
    Channels, OptionsError,
    testing::Values(
        ErrorCase{"ColumnGivenTwice",
                  {"in", "-c", "2,3,2", "-f1"},
                  "invalid value '2,3,2' for --column (column 2 is given twice); see 'tavelo --help'"},
        ErrorCase{"ColumnRepeatedInAnotherOption",
                  {"in", "-c2-4", "-c", "3", "-f1"},
                  "invalid value '3' for --column (column 3 is given twice); see 'tavelo --help'"},
        ErrorCase{"PositionalColumnGivenTwice",
                  {"in", "out", "4,1-5", "1", "--format=csv"},
                  "invalid value '4,1-5' for COLUMN (column 4 is given twice); see 'tavelo --help'"},
        ErrorCase{"DownwardRange",
                  {"in", "-c", "5-2", "-f1"},
                  "invalid value '5-2' for --column (a range runs upward, as 2-5); see 'tavelo --help'"},
        ErrorCase{
            "EmptyListItem", {"in", "-c", "2,,3", "-f1"}, "invalid value '2,,3' for --column; see 'tavelo --help'"},
        ErrorCase{
            "RangeOfNoNumber", {"in", "-c", "2-x", "-f1"}, "invalid value '2-x' for --column; see 'tavelo --help'"},
        ErrorCase{"RangeBeyondTheChannelLimit",
                  {"in", "-c", "1-5000", "-f1"},
                  "invalid value '1-5000' for --column (at most 4096 channels); see 'tavelo --help'"},
        ErrorCase{"AllWithOtherColumns",
                  {"in", "-c", "all,2", "-f1"},
                  "invalid value 'all,2' for --column (all is every column; it stands alone); see 'tavelo --help'"},
        ErrorCase{"AllAfterAColumn",
                  {"in", "-c", "2", "-c", "all", "-f1"},
                  "invalid value 'all' for --column (all is every column; it stands alone); see 'tavelo --help'"},
        ErrorCase{"SeveralChannelsInTheLegacyLayout",
                  {"in", "out", "-c", "2,3", "-f1", "--format=legacy"},
                  "the legacy layout (--format=legacy) takes one channel; --column names 2 channels: write several to "
                  "an analysis file (--format=csv or --format=tsv); see 'tavelo --help'"},
        ErrorCase{"EveryColumnWithAccurate",
                  {"in", "out", "-c", "all", "-f1", "--accurate"},
                  "the legacy layout (--accurate) takes one channel; --column names every column: write several to an "
                  "analysis file (--format=csv or --format=tsv); see 'tavelo --help'"},
        ErrorCase{"ReferenceInTheLegacyLayout",
                  {"in", "out", "-c2", "--reference=1", "-f1", "--format=legacy"},
                  "--reference needs --format=csv or --format=tsv; see 'tavelo --help'"},
        ErrorCase{"ReferenceIsAChannel",
                  {"in", "-c", "2-4", "--reference=3", "-f1"},
                  "--reference=3 is also one of --column's channels: the reference is compared with the others, not "
                  "with itself; see 'tavelo --help'"},
        ErrorCase{"ReferenceByNameIsAChannel",
                  {"in", "-c", "force,accel", "--reference=force", "-f1"},
                  "--reference=force is also one of --column's channels: the reference is compared with the others, "
                  "not with itself; see 'tavelo --help'"},
        ErrorCase{"ReferenceWithoutASecondChannel",
                  {"in", "--reference=2", "-f1"},
                  "--reference=2 needs a second channel: -c names the channels compared with it; see 'tavelo --help'"},
        ErrorCase{"ReferenceColumnZero",
                  {"in", "-c2", "--reference=0", "-f1"},
                  "invalid value '0' for --reference; see 'tavelo --help'"},
        ErrorCase{"EstimateWithoutReference",
                  {"in", "-c2,3", "--estimate=psd,h1", "-f1"},
                  "--estimate=h1 needs --reference: it compares each channel with the reference channel; see 'tavelo "
                  "--help'"},
        ErrorCase{"CsdWithoutReference",
                  {"in", "-c2", "--estimate=csd", "-f1"},
                  "--estimate=csd needs --reference: it compares each channel with the reference channel; see 'tavelo "
                  "--help'"},
        ErrorCase{"UnknownEstimate",
                  {"in", "-c2", "--estimate=psd,h3", "-f1"},
                  "invalid value 'psd,h3' for --estimate (a comma list of psd, csd, coherence, h1 and h2); see 'tavelo "
                  "--help'"},
        ErrorCase{"EmptyEstimate",
                  {"in", "-c2", "--estimate=", "-f1"},
                  "invalid value '' for --estimate (a comma list of psd, csd, coherence, h1 and h2); see 'tavelo "
                  "--help'"},
        ErrorCase{"CoherenceWithoutSegment",
                  {"in", "-c2", "--reference=1", "--estimate=coherence", "-f1"},
                  "--estimate=coherence needs --segment: the coherence of a single segment is 1 at every frequency; "
                  "see 'tavelo --help'"},
        ErrorCase{"BandsTakeOneChannel",
                  {"in", "-c", "2,3", "--bands=octave", "-f1"},
                  "--bands takes one channel, without --reference; see 'tavelo --help'"},
        ErrorCase{"DecibelReferenceTakesOneChannel",
                  {"in", "-c", "2", "--reference=1", "--db-reference=2e-5", "-f1"},
                  "--db-reference takes one channel, without --reference; see 'tavelo --help'"},
        ErrorCase{"SeveralColumnsAskForTheAnalysisFile",
                  {"in", "-c", "1", "-c", "2", "--format=legacy"},
                  "the legacy layout (--format=legacy) takes one channel; --column names 2 channels: write several to "
                  "an analysis file (--format=csv or --format=tsv); see 'tavelo --help'"}),
    test::RowName());

// Without any option the fields are exactly those the five-field command line gives.
TEST(OptionsParse, WithoutOptionsMatchesTheFieldReading) {
  // The lines cover empty and missing fields, blanks within a field, signs, a hexadecimal number,
  // more than five arguments, and numbers too large for a 32-bit int or a float. What they should
  // read as isn't written down: parseArguments gives the expected values, so this test asks for
  // agreement between the two readings, while command_line_test.cc checks the numbers themselves.
  const std::vector<std::vector<std::string_view>> lines = {
      {},
      {"in"},
      {"in", "out"},
      {"a b", "c d", "2", "250.5", "x"},
      {"a", "b", "3.7", " 1e3", "x"},
      {"a", "b", "+4", "0x10"},
      {"a", "b", "99999999999", "1e50", "z"},
      {"a", "b", "c", "d", "e", "f", "g"},
      {"-", "b", "-7", "-.5"},
      {"", "in", "", "out", "3", "10", "x", "y"},
      {"in", "", "out", "2", "100", "x"},
      {"", "out", "2", "100", "x"},
      {""},
  };
  for (const auto& line : lines) {
    const RunFields settings = parseArguments(line);
    const int count = settings.fieldCount;
    const Options o = parse(line).options;
    EXPECT_EQ(o.fields.fieldCount, count);
    // Five is the count that asks for the batch; lines with more arguments give five too, as the
    // count stops there.
    EXPECT_EQ(o.mode, count == 5 ? RunMode::legacyBatch : RunMode::window);
    EXPECT_EQ(o.fields.inputPath, settings.inputPath);
    EXPECT_EQ(o.fields.outputPath, settings.outputPath);
    EXPECT_EQ(o.fields.column, settings.column);
    EXPECT_EQ(o.fields.frequency, settings.frequency);
  }
}

// The parser's separator rule is the reader's: a set is refused exactly when
// separatorProblem() refuses it, with its words, before any file is read.
TEST(OptionsParse, SeparatorsAreRefusedByTheReadersRule) {
  struct Set {
    std::string_view separators;
    bool decimalComma;
  };
  // The comma and the semicolon appear with and without the decimal comma, as the rule depends on
  // the pair. Sets such as ";\n" join a usable separator with one that isn't, so that a check of
  // the first character alone would show. The last set is one character of two bytes in UTF-8.
  for (const Set set : {Set{";", false}, Set{"\t ", false}, Set{",", false}, Set{";", true}, Set{"|", false},
                        Set{"", false}, Set{"#", false}, Set{"\"", false}, Set{"1", false}, Set{".", false},
                        Set{"-", false}, Set{";\x1a", false}, Set{";\n", false}, Set{"\r", false}, Set{",", true},
                        Set{"a", false}, Set{"x", false}, Set{"\xc2\xa7", false}}) {
    std::vector<std::string_view> arguments = {"in", "-c2", "-f1", "--format=csv"};
    // arguments keeps only a view of this string, so it must be a variable that lives until parse
    // has run; the sum passed directly to push_back would leave a view of a destroyed temporary.
    const std::string option = "--separator=" + std::string(set.separators);
    arguments.push_back(option);
    if (set.decimalComma) arguments.push_back("--decimal-comma");
    const OptionsResult result = parse(arguments);
    const std::optional<std::string> problem = separatorProblem(set.separators, set.decimalComma);
    // Both directions count: a set the reader's rule accepts must pass the parser, and one it
    // refuses must fail here.
    EXPECT_EQ(result.ok(), !problem.has_value()) << option << ": " << result.error;
    if (problem) {
      EXPECT_TRUE(result.error.starts_with("invalid value '")) << result.error;
      // The reader's own sentence has to appear inside the parser's message, between the option's
      // name and the pointer to the help. The quoted value isn't compared, only the words before
      // it, since control characters in it are shown escaped.
      EXPECT_NE(result.error.find("' for --separator (" + *problem + "); see 'tavelo --help'"), std::string::npos)
          << result.error;
    } else {
      EXPECT_EQ(result.options.separators, set.separators);
    }
  }
}

// The sets that cannot work whatever else the reader learns: a comment mark, a quote, a
// digit, a point, a line end, Ctrl-Z, the decimal comma; refused with csv given, so the
// refusal is the parser's, not the reader's after the input was read.
TEST(OptionsParse, SeparatorsThatCannotWorkAreRefused) {
  // These are refused without --decimal-comma, so none depends on it. ";\n" and ";\x1a" begin with
  // a separator that works alone, which shows that one character spoils the set; the empty text
  // leaves nothing to separate at.
  for (const std::string_view bad : {"#", "\"", "7", ".", ";\n", ";\x1a", ""}) {
    const std::string option = "--separator=" + std::string(bad);
    EXPECT_FALSE(parse({"in", "-c2", "-f1", "--format=csv", option}).ok()) << option;
  }
  // The comma is the second character of the set here, and --decimal-comma comes after it, so
  // neither the place in the set nor the order of the options may matter.
  EXPECT_FALSE(parse({"in", "-c2", "-f1", "--separator=;,", "--decimal-comma"}).ok());
  // The decimal comma decides about the comma wherever it stands.
  EXPECT_FALSE(parse({"in", "-c2", "-f1", "--decimal-comma", "--separator=,"}).ok());
  // The byte 1a reaches the message as the four characters \x1a, written with a doubled backslash
  // here. value_or("") lets the expected text be built even if the reader's rule accepted the set;
  // the comparison would then fail in the ordinary way.
  EXPECT_EQ(parse({"--separator=;\x1a", "in", "-c2", "-f1"}).error, "invalid value ';\\x1a' for --separator (" +
                                                                        separatorProblem(";\x1a", false).value_or("") +
                                                                        "); see 'tavelo --help'");
}

// The build's capabilities decide about PNG before any file is read.
TEST(OptionsParse, PngNeedsABuildThatPaintsIt) {
  // One command line for both builds, so the capability is the only difference between the
  // acceptance and the refusal.
  const std::vector<std::string_view> line = {"in.dat", "out.csv", "2", "100", "--plot=a.png"};
  EXPECT_TRUE(parseOptions(line, Capabilities{.pngPictures = true}).ok());
  EXPECT_EQ(parseOptions(line, Capabilities{.pngPictures = false}).error,
            "--plot=a.png: PNG pictures need the build with the window; an SVG picture (--plot=FILE.svg) works in "
            "every build; see 'tavelo --help'");
  const std::vector<std::string_view> svg = {"in.dat", "out.csv", "2", "100", "--plot=a.svg"};
  EXPECT_TRUE(parseOptions(svg, Capabilities{}).ok());
}

// The analysis formats print the frequency in double precision, so they take the whole
// double range; the legacy layout prints a float and keeps the float's range.
TEST(OptionsParse, FrequencyRangeFollowsTheLayout) {
  struct Row {
    std::string_view format;
    std::string_view frequency;
    bool accepted;
  };
  // 1e-50 and 1e300 are ordinary doubles but become 0 and infinity as floats, so the analysis
  // formats take them and the legacy layout doesn't. Some accepted rows stand at the limits:
  // 3.4e38 is just under the largest float, about 3.4028e38, and 1e-45 rounds to the smallest
  // float above 0, about 1.4e-45; 1.7976931348623157e308 and 4.9e-324 are the largest and the
  // smallest positive double. The row with --window=hann reaches the wide range through the format
  // it implies.
  for (const Row row :
       {Row{"--format=csv", "1e-50", true}, Row{"--format=csv", "1e300", true}, Row{"--format=tsv", "1e-50", true},
        Row{"--format=tsv", "1.7976931348623157e308", true}, Row{"--window=hann", "4.9e-324", true},
        Row{"--format=legacy", "1e-50", false}, Row{"--format=legacy", "1e300", false},
        Row{"--accurate", "1e-50", false}, Row{"--accurate", "1e39", false}, Row{"--accurate", "3.4e38", true},
        Row{"--format=legacy", "1e-45", true}}) {
    // The option stands after the frequency, so which range applies is known only once the whole
    // line has been read.
    const std::vector<std::string_view> line = {"in.dat", "out.txt", "2", row.frequency, row.format};
    const OptionsResult result = parse(line);
    // The row's format and frequency go into the failure text, since one loop runs the rows under
    // a single test name and the values alone would not tell them apart.
    EXPECT_EQ(result.ok(), row.accepted) << row.format << " " << row.frequency << ": " << result.error;
    if (result.ok()) {
      // strtod gives the expected double from the same text, and the two must be equal without a
      // tolerance, even at 4.9e-324. It needs a terminated string, which a view doesn't promise;
      // hence the copy.
      EXPECT_EQ(result.options.frequencyHz, std::strtod(std::string(row.frequency).c_str(), nullptr)) << row.frequency;
    }
  }
}

// Every option id has its row in the table, under one long name.
TEST(OptionTable, HoldsEveryOptionOnce) {
  const std::span<const OptionSpec> table = optionTable();
  // The loop counts on the ids running from 0 without gaps and on unit being the last one. An id
  // added after unit would be outside the loop, so the uses of unit in this test have to follow
  // the enum's end.
  for (int id = 0; id <= static_cast<int>(OptionId::unit); ++id) {
    EXPECT_EQ(std::count_if(table.begin(), table.end(),
                            [&](const OptionSpec& spec) { return spec.id == static_cast<OptionId>(id); }),
              1)
        << id;
  }
  // With one row per id already shown, an equal size rules out further rows, for instance one with
  // an id past unit.
  EXPECT_EQ(table.size(), static_cast<std::size_t>(OptionId::unit) + 1);
  for (const OptionSpec& spec : table) {
    // Compares addresses: the search must return this very row of the table, not an equal copy.
    // Two rows sharing a long name would fail too, as the search can give only one of them.
    EXPECT_EQ(findLongOption(spec.name), &spec) << spec.name;
    // A shortName of 0 means that the option has no short form, so there is nothing to look up.
    if (spec.shortName != 0) {
      EXPECT_EQ(findShortOption(spec.shortName), &spec) << spec.name;
    }
    // Placeholder and value kind must agree both ways: an option without a value has an empty
    // placeholder, and an option that takes one, even optionally, has some text there.
    EXPECT_EQ(spec.placeholder.empty(), spec.value == OptionValue::none) << spec.name;
    EXPECT_FALSE(spec.help.empty()) << spec.name;
  }
}

// Ties windowName to the parser: the name it gives must be accepted by --window and lead back to
// the same kind. kaiser and tukey are left out because their bare names are refused; they need a
// parameter, as in kaiser:8.6.
TEST(OptionsParse, WindowNamesReadBack) {
  for (const WindowKind kind : {WindowKind::kBoxcar, WindowKind::kHann, WindowKind::kHamming, WindowKind::kBlackman,
                                WindowKind::kBlackmanHarris, WindowKind::kFlattop, WindowKind::kBartlett}) {
    const std::string argument = "--window=" + std::string(windowName(kind));
    const OptionsResult result = parse({"in", "-c1", "-f1", argument});
    ASSERT_TRUE(result.ok()) << argument;
    EXPECT_EQ(result.options.window.kind, kind) << argument;
  }
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// The band options read back as the run takes them, and imply the csv format.
TEST(OptionsParse, BandOptionsReadBack) {
  // bands holds the fraction's denominator: 1/12 gives 12, and the words octave and third-octave
  // give 1 and 3. The range 0:1e3 becomes a pair of doubles, the lower end first, and a lower end
  // of 0 is allowed. No --format is given, so the csv checked below comes from the band options.
  const Options o =
      parse({"in", "-c1", "-f1", "--bands=1/12", "--weighting=c", "--band-range=0:1e3", "--db-reference=2e-5"}).options;
  EXPECT_EQ(o.bands, 12);
  EXPECT_EQ(o.weighting, Weighting::kC);
  EXPECT_EQ(o.bandRange, (std::pair{0.0, 1000.0}));
  EXPECT_EQ(o.dbReference, 2e-5);
  EXPECT_EQ(o.format, OutputFormat::csv);
  EXPECT_EQ(parse({"in", "-c1", "-f1", "--bands=octave"}).options.bands, 1);
  EXPECT_EQ(parse({"in", "-c1", "-f1", "--bands=third-octave"}).options.bands, 3);
  // The same run without band options: bands and dbReference are 0 and weighting is empty, which
  // is how a run that asked for no bands looks.
  const Options none = parse({"in", "-c1", "-f1", "--format=csv"}).options;
  EXPECT_EQ(none.bands, 0);
  EXPECT_EQ(none.weighting, std::nullopt);
  EXPECT_EQ(none.dbReference, 0.0);
}

struct HasOptionsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  bool options;
};

class HasOptions : public testing::TestWithParam<HasOptionsCase> {};

TEST_P(HasOptions, TellsTheAnalysisMode) { EXPECT_EQ(hasOptions(GetParam().arguments), GetParam().options); }

// A dash alone and negative numbers, -1 or -.5, are fields and don't count as options. The search
// ends at "--": --accurate behind it is a field, while -h in front of it has already settled the
// answer. An attached value, as in -c2, doesn't hide the option.
INSTANTIATE_TEST_SUITE_P(Cases, HasOptions,
                         testing::Values(HasOptionsCase{"None", {}, false},
                                         HasOptionsCase{"FieldsOnly", {"a", "b", "1", "2", "x"}, false},
                                         HasOptionsCase{"NegativeNumbersAndDash", {"-", "b", "-1", "-.5"}, false},
                                         HasOptionsCase{"LongOption", {"a", "--accurate"}, true},
                                         HasOptionsCase{"ShortOption", {"-c2", "a"}, true},
                                         HasOptionsCase{"OnlyAfterDoubleDash", {"a", "--", "--accurate"}, false},
                                         HasOptionsCase{"BeforeDoubleDash", {"-h", "--", "a"}, true}),
                         test::RowName());

// Without --format, a run with options takes the analysis format from OUTPUT's name, and
// a picture without OUTPUT is written alone; five fields alone keep the legacy file.
INSTANTIATE_TEST_SUITE_P(ImpliedByTheOutput, OptionsParse,
                         testing::Values(ParseCase{"OutputEndingInCsvAsksForTheAnalysisFile",
                                                   {"in.dat", "-c", "2", "-f", "100", "-o", "b.csv"},
                                                   with(csvRun(),
                                                        [](Options& o) {
                                                          // -c, -f and -o are options already, so the output's
                                                          // name may choose the format: .csv asks for the one
                                                          // csvRun() has. The path from -o is the fourth
                                                          // field.
                                                          o.fields.outputPath = "b.csv";
                                                          o.fields.fieldCount = 4;
                                                        })},
                                         ParseCase{"OutputEndingInTsvAsksForTsv",
                                                   {"in.dat", "out.TSV", "-c2", "-f100", "--window=hann"},
                                                   with(csvRun(),
                                                        [](Options& o) {
                                                          // The extension counts in capitals as well, and tsv
                                                          // from the name takes the place of the csv that
                                                          // --window implies when no output is named. The path
                                                          // itself keeps its capitals.
                                                          o.format = OutputFormat::tsv;
                                                          o.fields.outputPath = "out.TSV";
                                                          o.fields.fieldCount = 4;
                                                          o.window = {WindowKind::kHann, 0.0};
                                                          o.windowGiven = true;
                                                        })},
                                         ParseCase{"FiveFieldsAloneKeepTheLegacyFile",
                                                   {"in.dat", "out.csv", "2", "100", "x"},
                                                   fields(RunMode::legacyBatch, "in.dat", "out.csv", 2, 100.0f, 5)},
                                         ParseCase{
                                             "AGivenFormatKeepsItsLayout",
                                             {"in.dat", "out.csv", "2", "100", "--format=legacy"},
                                             with(legacyRun(), [](Options& o) { o.fields.outputPath = "out.csv"; })},
                                         ParseCase{"AccurateKeepsTheLegacyLayout",
                                                   {"in.dat", "out.csv", "2", "100", "--accurate"},
                                                   with(legacyRun(),
                                                        [](Options& o) {
                                                          // --accurate fixes the legacy layout, so the .csv in
                                                          // the name changes nothing. An explicit --format=csv
                                                          // beside it is a different matter: that is a
                                                          // conflict, reported in AccurateWithCsv.
                                                          o.fields.outputPath = "out.csv";
                                                          o.accurate = true;
                                                        })},
                                         ParseCase{"APictureWithoutOutputIsWrittenAlone",
                                                   {"in.dat", "-c", "2", "-f", "100", "--plot=a.png", "--db"},
                                                   with(csvRun(),
                                                        [](Options& o) {
                                                          // Nothing here asks for a file of numbers: there is
                                                          // no OUTPUT and no --format. The path is therefore
                                                          // empty, where csvRun() has "-", and the picture is
                                                          // the sole result.
                                                          o.fields.outputPath = "";
                                                          o.plotPath = "a.png";
                                                          o.plotFormat = PlotFormat::png;
                                                          o.db = true;
                                                        })},
                                         ParseCase{"APictureWithAFormatWritesTheFileToStandardOutput",
                                                   {"in.dat", "-c", "2", "-f", "100", "--plot=a.svg", "--format=csv"},
                                                   with(csvRun(),
                                                        [](Options& o) {
                                                          // --format=csv is a request for the numbers, so the
                                                          // "-" from csvRun() stays and they go to standard
                                                          // output, while the picture goes to a.svg.
                                                          o.plotPath = "a.svg";
                                                          o.plotFormat = PlotFormat::svg;
                                                        })},
                                         ParseCase{"TheDecibelRangeAndThePrintScale",
                                                   {"in.dat", "out.txt", "2", "100", "--plot=a.svg", "--db",
                                                    "--db-range=60.5", "--plot-scale=2.5"},
                                                   with(legacyRun(),
                                                        [](Options& o) {
                                                          o.plotPath = "a.svg";
                                                          o.plotFormat = PlotFormat::svg;
                                                          o.db = true;
                                                          // The fractions in 60.5 and 2.5 show that neither
                                                          // value is cut to a whole number, and both are exact
                                                          // as doubles. The two settings leave the legacy
                                                          // layout as it is.
                                                          o.dbRange = 60.5;
                                                          o.plotScale = 2.5;
                                                        })}),
                         test::RowName());

// 0 is outside what --db-range takes, while the ends of the scale, 0.25 and 8, belong to it by the
// message's words; 9 and 0.2 lie beyond them. The rows with a bad value have no INPUT at all, and
// still the value is what gets reported. In the last row the explicit legacy layout needs an
// OUTPUT, whereas a picture without --format and without OUTPUT is written alone.
INSTANTIATE_TEST_SUITE_P(
    PictureSettings, OptionsError,
    testing::Values(ErrorCase{"DbRangeZero",
                              {"--plot=a.svg", "--db-range=0"},
                              "invalid value '0' for --db-range (a number of decibels above 0); see 'tavelo --help'"},
                    ErrorCase{
                        "DbRangeNotANumber",
                        {"--plot=a.svg", "--db-range=lots"},
                        "invalid value 'lots' for --db-range (a number of decibels above 0); see 'tavelo --help'"},
                    ErrorCase{"PlotScaleTooLarge",
                              {"--plot=a.svg", "--plot-scale=9"},
                              "invalid value '9' for --plot-scale (a factor from 0.25 to 8); see 'tavelo --help'"},
                    ErrorCase{"PlotScaleTooSmall",
                              {"--plot=a.svg", "--plot-scale=0.2"},
                              "invalid value '0.2' for --plot-scale (a factor from 0.25 to 8); see 'tavelo --help'"},
                    ErrorCase{"DbRangeWithoutPlot",
                              {"in", "out", "1", "2", "--db-range=50"},
                              "--db-range needs --plot; see 'tavelo --help'"},
                    ErrorCase{"PlotScaleWithoutPlot",
                              {"in", "out", "1", "2", "--plot-scale=2"},
                              "--plot-scale needs --plot; see 'tavelo --help'"},
                    ErrorCase{"APictureAloneInTheLegacyLayoutNeedsOutput",
                              {"in", "-c1", "-f2", "--plot=a.svg", "--format=legacy"},
                              "missing OUTPUT; see 'tavelo --help'"}),
    test::RowName());

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// --spectrogram is an analysis option with its own defaults; the request carries them.
TEST(OptionsParse, SpectrogramReachesTheRequest) {
  // The first half gives --spectrogram nothing but the input, column and frequency, so what
  // follows are the defaults. Options and request are both looked at: the first holds the flag,
  // the implied format and the mode, the second the settings the spectrogram runs with.
  const OptionsResult plain = parse({"in.dat", "-c2", "-f100", "--spectrogram"});
  ASSERT_TRUE(plain.ok()) << plain.error;
  EXPECT_TRUE(plain.options.spectrogram);
  EXPECT_EQ(plain.options.format, OutputFormat::csv);
  EXPECT_EQ(plain.options.mode, RunMode::analysisBatch);
  const AnalysisRequest request = analysisRequest(plain.options, "in.dat", "-");
  // An ASSERT, since the lines below dereference the optional. The spectrogram takes the place of
  // the Welch estimate, so welch must be empty.
  ASSERT_TRUE(request.spectrogram);
  EXPECT_FALSE(request.welch);
  const SpectrogramOptions& s = request.spectrogram->options;
  // Window and segment have spectrogram defaults of their own, tukey:0.25 and 256. overlap stays
  // empty and nfft 0, so the request passes on that neither was given instead of carrying a
  // computed number.
  EXPECT_EQ(s.window, (WindowSpec{WindowKind::kTukey, 0.25}));
  EXPECT_EQ(s.segment, 256u);
  EXPECT_EQ(s.overlap, std::nullopt);
  EXPECT_EQ(s.nfft, 0u);
  EXPECT_EQ(s.mode, SpectrogramMode::kPsd);
  // A segment alone, without --spectrogram, must not make one.
  EXPECT_FALSE(analysisRequest(parse({"in.dat", "-c2", "-f100", "--segment=64"}).options, "in.dat", "-").spectrogram);

  // The second half sets window, segment, overlap, nfft and mode to values that differ from the
  // defaults above, so a setting lost on the way to the request can't go unnoticed. An overlap of
  // 99 is the largest a segment of 100 allows, and an nfft of 128 isn't below the segment, as
  // required.
  const OptionsResult given = parse({"in.dat", "-c2", "-f100", "--spectrogram", "--mode=magnitude", "--window=hann",
                                     "--segment=100", "--overlap=99", "--nfft=128", "--detrend=linear",
                                     "--scaling=spectrum", "--format=tsv", "--plot=s.svg", "--db-range=60.5"});
  ASSERT_TRUE(given.ok()) << given.error;
  EXPECT_EQ(given.options.dbRange, 60.5);
  const AnalysisRequest r = analysisRequest(given.options, "in.dat", "out.tsv");
  ASSERT_TRUE(r.spectrogram);
  const SpectrogramOptions& g = r.spectrogram->options;
  EXPECT_EQ(g.window, (WindowSpec{WindowKind::kHann, 0.0}));
  EXPECT_EQ(g.segment, 100u);
  EXPECT_EQ(g.overlap, 99u);
  EXPECT_EQ(g.nfft, 128u);
  EXPECT_EQ(g.detrend, Detrend::kLinear);
  EXPECT_EQ(g.scaling, Scaling::kSpectrum);
  EXPECT_EQ(g.mode, SpectrogramMode::kMagnitude);
  EXPECT_EQ(r.format, AnalysisFormat::kTsv);
  // The overlap is checked against the spectrogram's own segment without --segment.
  EXPECT_TRUE(parse({"in.dat", "-c2", "-f100", "--spectrogram", "--overlap=255"}).ok());
  EXPECT_FALSE(parse({"in.dat", "-c2", "-f100", "--spectrogram", "--overlap=256"}).ok());
  EXPECT_FALSE(parse({"in.dat", "-c2", "-f100", "--overlap=8"}).ok());
}

}  // namespace
}  // namespace tavelo

namespace tavelo {
namespace {

// --summary is a result of the analysis mode; --merge-summaries a run of its own whose
// fields are the parts.
INSTANTIATE_TEST_SUITE_P(
    Summary, OptionsParse,
    testing::Values(ParseCase{"SummaryOfOneInputImpliesCsv",
                              {"in.dat", "-c2", "-f100", "--summary=campaign.csv"},
                              with(csvRun(), [](Options& o) { o.summaryPath = "campaign.csv"; })},
                    ParseCase{"SummaryBesideOutputDir",
                              {"--output-dir=out", "-c2", "-f100", "--summary", "s.TSV", "a.dat", "b.dat"},
                              with(Options{},
                                   [](Options& o) {
                                     // --summary may stand beside --output-dir, and its value may
                                     // follow after a blank. The run's format is csv although the
                                     // summary is s.TSV: the summary's extension doesn't carry
                                     // over to the files in the folder. Column and frequency are
                                     // the counted fields, and both inputs go to inputPaths.
                                     o.mode = RunMode::analysisBatch;
                                     o.format = OutputFormat::csv;
                                     o.fields.column = 2;
                                     o.fields.frequency = 100.0f;
                                     o.fields.fieldCount = 2;
                                     o.outputDir = "out";
                                     o.inputPaths = {"a.dat", "b.dat"};
                                     o.summaryPath = "s.TSV";
                                   })},
                    ParseCase{"MergeTakesEveryFieldAsAPart",
                              {"--merge-summaries=all.csv", "part-0.csv", "dir/part-1.csv", "part-2.CSV"},
                              with(Options{},
                                   [](Options& o) {
                                     // The plain arguments are the parts, kept in the order given,
                                     // and none goes into fields, so fieldCount has its default.
                                     // The file to write is held apart in mergedSummary. The parts
                                     // must share its extension, but capitals make no difference:
                                     // part-2.CSV goes with all.csv.
                                     o.mode = RunMode::mergeSummaries;
                                     o.mergedSummary = "all.csv";
                                     o.summaryParts = {"part-0.csv", "dir/part-1.csv", "part-2.CSV"};
                                   })},
                    ParseCase{"MergeValueAfterABlank",
                              {"--merge-summaries", "all.tsv", "a.tsv"},
                              with(Options{},
                                   [](Options& o) {
                                     // The next argument is taken as the value, unlike with
                                     // --peaks, so all.tsv is the file to write and a.tsv the one
                                     // part.
                                     o.mode = RunMode::mergeSummaries;
                                     o.mergedSummary = "all.tsv";
                                     o.summaryParts = {"a.tsv"};
                                   })}),
    test::RowName());

// A summary must not land on a file the same run reads or writes: the rows name the INPUT, the
// OUTPUT and one of several inputs in turn, and a merge may not write over its own parts. The name
// decides the format, so it needs .csv or .tsv with something before it; dir/.csv fails.
// --merge-summaries is refused beside -c or --format, whether the other option comes before or
// after it, and the message names that other option. Parts are held to the merged file's
// extension: b.tsv is refused beside all.csv.
INSTANTIATE_TEST_SUITE_P(
    Summary, OptionsError,
    testing::Values(
        ErrorCase{"SummaryOfAnotherFormat",
                  {"in", "-c1", "-f2", "--summary=s.txt"},
                  "invalid value 's.txt' for --summary (the file name ends in .csv or .tsv); see 'tavelo --help'"},
        ErrorCase{"SummaryWithoutName",
                  {"in", "-c1", "-f2", "--summary=dir/.csv"},
                  "invalid value 'dir/.csv' for --summary (the file name ends in .csv or .tsv); see 'tavelo --help'"},
        ErrorCase{"SummaryEmpty",
                  {"in", "-c1", "-f2", "--summary="},
                  "invalid value '' for --summary (the file name ends in .csv or .tsv); see 'tavelo --help'"},
        ErrorCase{"SummaryOfTheLegacyLayout",
                  {"in", "out", "1", "2", "--summary=s.csv", "--format=legacy"},
                  "--summary needs --format=csv or --format=tsv; see 'tavelo --help'"},
        ErrorCase{"SummaryOfTheAccurateFile",
                  {"in", "out", "1", "2", "--accurate", "--summary=s.csv"},
                  "--accurate writes the legacy layout; it cannot be combined with --summary; see 'tavelo --help'"},
        ErrorCase{"SummaryOfASpectrogram",
                  {"in", "-c1", "-f2", "--spectrogram", "--summary=s.csv"},
                  "--summary cannot be combined with --spectrogram; see 'tavelo --help'"},
        ErrorCase{"SummaryOfSeveralChannels",
                  {"in", "-c1,3", "-f2", "--summary=s.csv"},
                  "--summary takes one channel, without --reference; see 'tavelo --help'"},
        ErrorCase{"SummaryOverTheInput",
                  {"in.csv", "out.csv", "-c1", "-f2", "--summary=in.csv"},
                  "--summary=in.csv would replace the INPUT; write it elsewhere; see 'tavelo --help'"},
        ErrorCase{"SummaryOverTheOutput",
                  {"in.csv", "out.csv", "-c1", "-f2", "--summary=out.csv"},
                  "--summary=out.csv would replace the OUTPUT; write it elsewhere; see 'tavelo --help'"},
        ErrorCase{"SummaryOverAnInputOfMany",
                  {"--output-dir=d", "-c1", "-f2", "--summary=b.csv", "a.csv", "b.csv"},
                  "--summary=b.csv would replace an input; write it elsewhere; see 'tavelo --help'"},
        ErrorCase{"MergeWithoutParts",
                  {"--merge-summaries=all.csv"},
                  "--merge-summaries needs at least one PART file; see 'tavelo --help'"},
        ErrorCase{"MergeWithAnotherOption",
                  {"--merge-summaries=all.csv", "a.csv", "-c2"},
                  "--merge-summaries cannot be combined with --column; see 'tavelo --help'"},
        ErrorCase{"MergeAfterAnotherOption",
                  {"--format=csv", "--merge-summaries=all.csv", "a.csv"},
                  "--merge-summaries cannot be combined with --format; see 'tavelo --help'"},
        ErrorCase{"MergedOfAnotherFormat",
                  {"--merge-summaries=all.txt", "a.csv"},
                  "invalid value 'all.txt' for --merge-summaries (the file name ends in .csv or .tsv); see 'tavelo "
                  "--help'"},
        ErrorCase{"PartOfAnotherFormat",
                  {"--merge-summaries=all.csv", "a.csv", "b.tsv"},
                  "invalid value 'b.tsv' for PART (a summary file ending in .csv, as MERGED does); see 'tavelo "
                  "--help'"},
        ErrorCase{"PartEmpty",
                  {"--merge-summaries=all.csv", "a.csv", ""},
                  "--merge-summaries: a PART is an empty path; see 'tavelo --help'"},
        ErrorCase{"MergedIsAPart",
                  {"--merge-summaries=all.csv", "a.csv", "all.csv"},
                  "--merge-summaries: MERGED all.csv is one of the parts; write it elsewhere; see 'tavelo --help'"}),
    test::RowName());

}  // namespace
}  // namespace tavelo
