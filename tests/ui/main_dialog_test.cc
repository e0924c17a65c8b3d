/*
 * Drives the main dialog on the headless backend and checks what a user would see after each
 * action: field texts, list rows, enabled buttons, message boxes, and the state of the session
 * behind them. A test prepares files or session fields, starts the dialog, then types, clicks or
 * sends commands. Data takes one path: Input Data loads a column, Compute PSD turns it into a
 * spectrum, Output Data writes that spectrum. A click reaches the dialog only through an enabled
 * button, while a command arrives regardless, which is how the handler's own state checks are
 * tested. Answers to choosers and modal boxes have to be queued before the action that opens them.
 */
#include "ui/main_dialog.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"
#include "tests/ui/main_dialog_fixture.h"

namespace tavelo::ui::test {
namespace {

using tavelo::test::PrintTo;
using tavelo::test::readFile;
using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;

// ------------------------------------------------------------------ start

TEST_F(MainDialogTest, StartWithoutCommandLineShowsAnEmptyWindow) {
  start();
  EXPECT_EQ(dialog.text(control::inputPathField), "");
  EXPECT_EQ(dialog.text(control::outputPathField), "");
  // Unset numbers show as 0 rather than as empty fields. Input Data refuses both zeros, so a user
  // has to enter real values first.
  EXPECT_EQ(dialog.text(control::columnField), "0");
  EXPECT_EQ(dialog.text(control::frequencyField), "0");
  EXPECT_EQ(dialog.rows(control::columnList), Rows{});
  EXPECT_EQ(dialog.rows(control::statisticsList), Rows{});
  EXPECT_EQ(state(), State::noData);
  EXPECT_FALSE(dialog.enabled(control::computeButton));
  EXPECT_FALSE(dialog.enabled(control::outputDataButton));
  // These buttons need no loaded data, so they work from the first moment, unlike the two checked
  // above.
  for (int id : {control::inputFileButton, control::outputFileButton, control::inputDataButton, control::aboutButton,
                 control::exitButton})
    EXPECT_TRUE(dialog.enabled(id)) << id;
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(dialog.icon(), "TaveloIcon");
  EXPECT_EQ(dialog.commandCount(command::readHeader), 0);
}

TEST_F(MainDialogTest, StartWithCommandLineFillsTheFieldsAndListsTheColumnsAtOnce) {
  session.fields().inputPath = dir.write("in.dat", kTwoColumns);
  session.fields().outputPath = dir.file("out.dat");
  session.fields().column = 3;
  session.fields().frequency = 1e7f;
  session.fields().fieldCount = 4;
  // Nothing pumps the event loop between this call and the checks below, so the rows can only have
  // been filled inside start().
  EXPECT_TRUE(dialog.start());
  // Sent, not posted: the names are listed before the window is first shown.
  EXPECT_TRUE(dialog.posted().empty());
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 time", "  2 value"}));
  EXPECT_EQ(dialog.text(control::inputPathField), session.fields().inputPath);
  EXPECT_EQ(dialog.text(control::outputPathField), dir.file("out.dat"));
  EXPECT_EQ(dialog.text(control::columnField), "3");
  // The exponent has three digits, where C's %g would be content with two (1e+07), so the text
  // must not depend on the host's number formatting.
  EXPECT_EQ(dialog.text(control::frequencyField), "1e+007");
  // Listing the names only scans the header; the state and the set stay those of an empty session
  // until Input Data.
  EXPECT_EQ(state(), State::noData);
  EXPECT_EQ(session.sampleSet().N, 0);  // nothing is loaded
  EXPECT_EQ(messages(), Texts{});
}

// Start shows stored numbers without judging them: a column of -2 appears as it stands and brings
// no check here. The range checks belong to Input Data.
TEST_F(MainDialogTest, StartShowsTheFrequencyInTheGeneralForm) {
  session.fields().frequency = 0.5f;
  session.fields().column = -2;
  start();
  EXPECT_EQ(dialog.text(control::frequencyField), "0.5");
  EXPECT_EQ(dialog.text(control::columnField), "-2");
}

// An input path that cannot be read is reported but does not stop the dialog: start() still
// returns true, and the window opens without data.
TEST_F(MainDialogTest, StartWithAnInputPathThatCannotBeOpenedSaysSoBeforeTheWindowShows) {
  session.fields().inputPath = dir.file("missing.dat");
  session.fields().fieldCount = 1;
  EXPECT_TRUE(dialog.start());
  EXPECT_EQ(messages(), Texts{"Could not open " + dir.file("missing.dat") + "."});
  EXPECT_EQ(state(), State::noData);
}

TEST_F(MainDialogTest, PathFieldsTakeAtMost299Characters) {
  start();
  EXPECT_EQ(dialog.textLimit(control::inputPathField), 299);
  EXPECT_EQ(dialog.textLimit(control::outputPathField), 299);
}

// A command-line path that its field cannot hold is never shown cut: the field starts
// empty and the whole path is refused before the window shows.
struct StartPaths {
  const char* name;
  // Zero selects a real, readable file; any other value goes to pathOfLength and names a file that
  // cannot be opened.
  std::size_t inputLength;   // 0: a data file that can be read
  std::size_t outputLength;  // 0: a short name
  // Also decides whether a header scan is expected: a path that is not shown must not be read
  // either.
  bool inputShown;
  bool outputShown;
  // A function rather than a list of texts, because the messages contain paths that are built only
  // when the test runs.
  Texts (*messages)(const std::string& input, const std::string& output);
};

// Builds a path of exactly the given length: the folder takes 16 characters, so 299 gives 283
// times 'p'. The length must be at least 16, since the unsigned subtraction would otherwise wrap
// to a huge count.
std::string pathOfLength(std::size_t length) {
  const std::string folder = "/no-such-folder/";
  return folder + std::string(length - folder.size(), 'p');
}

class StartWithLongPaths : public MainDialogTest, public testing::WithParamInterface<StartPaths> {};

TEST_P(StartWithLongPaths, ShowsOnlyWhatItUses) {
  const StartPaths& row = GetParam();
  const std::string input = row.inputLength == 0 ? dir.write("in.dat", kTwoColumns) : pathOfLength(row.inputLength);
  const std::string output = row.outputLength == 0 ? dir.file("out.dat") : pathOfLength(row.outputLength);
  session.fields().inputPath = input;
  session.fields().outputPath = output;
  session.fields().fieldCount = 2;
  start();
  EXPECT_EQ(dialog.text(control::inputPathField), row.inputShown ? input : "");
  EXPECT_EQ(dialog.text(control::outputPathField), row.outputShown ? output : "");
  // The record must agree with the window. A path too long for its field is dropped from the
  // session as well, so no later step can use a path the user does not see.
  EXPECT_EQ(session.fields().inputPath, dialog.text(control::inputPathField));
  EXPECT_EQ(session.fields().outputPath, dialog.text(control::outputPathField));
  EXPECT_EQ(messages(), row.messages(input, output));
  // A refused path must not be scanned at all. The count tells this apart from a scan that ran and
  // failed, which gives the same message.
  EXPECT_EQ(dialog.commandCount(command::readHeader), row.inputShown ? 1 : 0);
  // Depends on the file being readable, not on inputShown: the 299-character path is shown and
  // scanned, yet the scan fails and the list stays empty.
  const Rows listed = row.inputLength == 0 ? Rows{"  1 time", "  2 value"} : Rows{};
  EXPECT_EQ(dialog.rows(control::columnList), listed);
}

Texts none(const std::string&, const std::string&) { return {}; }
// Serves both kinds of failure, since a path refused for its length and one that cannot be opened
// are reported in the same words.
Texts inputRefused(const std::string& input, const std::string&) { return {"Could not open " + input + "."}; }
Texts outputRefused(const std::string&, const std::string& output) { return {"Could not open " + output + "."}; }
// The order matters, as the texts are compared as a sequence: input first, then output.
Texts bothRefused(const std::string& input, const std::string& output) {
  return {"Could not open " + input + ".", "Could not open " + output + "."};
}

// Lengths 299 and 300 lie on either side of the field limit. BothFit also shows that start does
// not try to open the output: its 299-character path cannot be opened, yet no message is expected.
INSTANTIATE_TEST_SUITE_P(Cases, StartWithLongPaths,
                         testing::Values(StartPaths{"BothFit", 0, 299, true, true, none},
                                         // Shown and read: the header scan's own failure.
                                         StartPaths{"InputOf299IsRead", 299, 0, true, true, inputRefused},
                                         StartPaths{"InputOf300IsRefusedWhole", 300, 0, false, true, inputRefused},
                                         StartPaths{"InputOf1000IsRefusedWhole", 1000, 0, false, true, inputRefused},
                                         StartPaths{"OutputOf300IsRefusedWhole", 0, 300, true, false, outputRefused},
                                         StartPaths{"BothTooLongInputFirst", 301, 400, false, false, bothRefused}),
                         tavelo::test::RowName());

// fieldCount is left as a new session has it. The path names a missing file, so silence shows that
// a path alone does not trigger the header scan at start.
TEST_F(MainDialogTest, StartWithoutFieldsReadsNoHeader) {
  session.fields().inputPath = dir.file("missing.dat");
  start();
  EXPECT_EQ(messages(), Texts{});
}

// Both buttons are enabled by hand first, so the test proves that start() disables them and does
// not merely find them disabled.
TEST_F(MainDialogTest, StartShowsBothButtonsDisabled) {
  dialog.setEnabled(control::computeButton, true);
  dialog.setEnabled(control::outputDataButton, true);
  start();
  EXPECT_EQ(state(), State::noData);
  EXPECT_FALSE(dialog.enabled(control::computeButton));
  EXPECT_FALSE(dialog.enabled(control::outputDataButton));
}

// ------------------------------------------------------------------ choosing files

TEST_F(MainDialogTest, InputFileFillsFieldFiveAndListsTheColumnsAfterwards) {
  const std::string path = dir.write("in.dat", kTwoColumns);
  // Set before start, so that the chooser can be seen to open on the path currently in use.
  session.fields().inputPath = "before.dat";
  start();
  services.answerChooser(path);
  // The click goes straight to the dialog and the loop is not pumped yet, so the posted header
  // read can still be seen waiting in the queue.
  dialog.click(control::inputFileButton);
  ASSERT_EQ(services.chooserRequests().size(), 1u);
  const HeadlessServices::ChooserRequest& request = services.chooserRequests()[0];
  EXPECT_EQ(request.path, "before.dat");
  EXPECT_TRUE(request.mustExist);
  EXPECT_EQ(request.filters, (Texts{"Data Files (*.dat)|*.dat", "All Files (*.*)|*.*"}));
  EXPECT_EQ(session.fields().inputPath, path);
  EXPECT_EQ(dialog.text(control::inputPathField), path);
  // Posted: the header is read once this command is over.
  EXPECT_EQ(dialog.posted(), std::deque<int>{command::readHeader});
  // Still empty, because the posted command has not run. runUntilIdle() below delivers it, and
  // only then do the names appear.
  EXPECT_EQ(dialog.rows(control::columnList), Rows{});
  dialog.runUntilIdle();
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 time", "  2 value"}));
  EXPECT_EQ(state(), State::noData);
  EXPECT_EQ(session.sampleSet().N, 0);
}

TEST_F(MainDialogTest, InputFileCancelledChangesNothing) {
  session.fields().inputPath = "before.dat";
  start();
  // An empty optional stands for a cancelled chooser. Field, session and queue must then stay as
  // they were, so no header read is posted for the old path either.
  services.answerChooser(std::nullopt);
  dialog.click(control::inputFileButton);
  EXPECT_EQ(session.fields().inputPath, "before.dat");
  EXPECT_EQ(dialog.text(control::inputPathField), "before.dat");
  EXPECT_TRUE(dialog.posted().empty());
}

TEST_F(MainDialogTest, OutputFileFillsFieldSixAndReadsNothing) {
  session.fields().outputPath = "old.out";
  start();
  services.answerChooser(dir.file("new.out"));
  dialog.click(control::outputFileButton);
  ASSERT_EQ(services.chooserRequests().size(), 1u);
  EXPECT_EQ(services.chooserRequests()[0].path, "old.out");
  // Unlike the input, an output file may be new, so the chooser must accept a name that does not
  // exist yet.
  EXPECT_FALSE(services.chooserRequests()[0].mustExist);
  EXPECT_EQ(services.chooserRequests()[0].filters, (Texts{"Data Files (*.dat)|*.dat", "All Files (*.*)|*.*"}));
  EXPECT_EQ(session.fields().outputPath, dir.file("new.out"));
  EXPECT_EQ(dialog.text(control::outputPathField), dir.file("new.out"));
  // No header read follows, since the chosen file is one to be written.
  EXPECT_TRUE(dialog.posted().empty());
  EXPECT_EQ(messages(), Texts{});
}

TEST_F(MainDialogTest, ChosenPathTooLongForThePathFieldIsNotTaken) {
  start();
  // One slash and 299 letters make 300 characters, one more than the field holds. A chosen path is
  // dropped whole, whereas typed text is cut to 299, because a cut path would name a different
  // file from the one chosen.
  services.answerChooser("/" + std::string(299, 'a'));
  dialog.click(control::inputFileButton);
  EXPECT_EQ(session.fields().inputPath, "");
  EXPECT_EQ(dialog.text(control::inputPathField), "");
  EXPECT_TRUE(dialog.posted().empty());
}

TEST_F(MainDialogTest, ChoosingFilesChangesNoState) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  ASSERT_EQ(state(), State::dataLoaded);
  // This file has a single data line. If choosing it loaded anything, N would no longer be the 4
  // of the first file.
  services.answerChooser(dir.write("other.dat", "C: x\n1\n"));
  click(control::inputFileButton);
  services.answerChooser(dir.file("out.dat"));
  click(control::outputFileButton);
  command(command::readHeader);
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(session.sampleSet().N, 4);
}

// ------------------------------------------------------------------ the column list

TEST_F(MainDialogTest, ColumnListNumbersEachNameInOrder) {
  start();
  dialog.type(control::inputPathField, dir.write("abc.dat", "C: a\tb\tc\n1 2 3\n"));
  command(command::readHeader);
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 a", "  2 b", "  3 c"}));
}

// The file names 105 columns and the list stops at 100. Each row is a space, the number padded to
// two places, a space and the name, so 1 gives two leading spaces and 10 gives one. At 100 the
// number outgrows its two places and the row becomes one character longer.
TEST_F(MainDialogTest, ColumnListShowsTheFirstHundredNames) {
  std::string names = "C:";
  for (int i = 1; i <= 105; ++i) names.append(" n").append(std::to_string(i));
  start();
  dialog.type(control::inputPathField, dir.write("wide.dat", names + "\n"));
  command(command::readHeader);
  const Rows& rows = dialog.rows(control::columnList);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[0], "  1 n1");
  EXPECT_EQ(rows[9], " 10 n10");
  EXPECT_EQ(rows[99], " 100 n100");
}

TEST_F(MainDialogTest, ColumnListIsReplacedByTheNextHeader) {
  start();
  dialog.type(control::inputPathField, dir.write("in.dat", kTwoColumns));
  command(command::readHeader);
  // Commas separate names as tabs and spaces do, and blanks around a comma add no empty names.
  dialog.type(control::inputPathField, dir.write("one.dat", "C: x,y , z\n"));
  command(command::readHeader);
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 x", "  2 y", "  3 z"}));
  // A file without a column-names line leaves the list empty.
  dialog.type(control::inputPathField, dir.write("plain.dat", "1\n2\n"));
  command(command::readHeader);
  EXPECT_EQ(dialog.rows(control::columnList), Rows{});
}

TEST_F(MainDialogTest, HeaderThatCannotBeReadKeepsTheListAndSaysSoUnderTheWaitCursor) {
  start();
  dialog.type(control::inputPathField, dir.write("in.dat", kTwoColumns));
  command(command::readHeader);
  dialog.type(control::inputPathField, dir.file("gone.dat"));
  command(command::readHeader);
  // The path typed is stored even though reading it failed, so the session follows the field.
  EXPECT_EQ(session.fields().inputPath, dir.file("gone.dat"));
  // A failed scan keeps the names of the earlier file, whereas a readable file without a names
  // line empties the list.
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 time", "  2 value"}));
  ASSERT_EQ(services.messages().size(), 1u);
  EXPECT_EQ(services.messages()[0].text, "Could not open " + dir.file("gone.dat") + ".");
  // The message appears while the wait cursor is still on, at a depth of one.
  EXPECT_EQ(services.messages()[0].waitDepth, 1);
}

// ------------------------------------------------------------------ Input Data

TEST_F(MainDialogTest, InputDataLoadsTheColumnAndEnablesComputePsd) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "2", "250");
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(session.fields().column, 2);
  EXPECT_EQ(session.fields().frequency, 250.0f);
  ASSERT_EQ(session.sampleSet().N, 4);
  EXPECT_EQ(session.sampleSet().samples[0].real(), 10.0f);
  EXPECT_EQ(session.sampleSet().samples[2].real(), 30.0f);
  // Input Data scans the header before it loads, so the list is filled without a separate header
  // command.
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 time", "  2 value"}));
  EXPECT_GE(services.waitCount(), 2);  // the header read and the load
}

TEST_F(MainDialogTest, ColumnThatIsNotANumberKeepsTheStoredColumn) {
  const std::string path = dir.write("in.dat", kTwoColumns);
  start();
  inputData(path, "2", "100");
  // Text without a leading number leaves the stored 2 in force, so this load succeeds with the
  // second column; samples[1] is 20 there. The same text is refused when the stored column is 0,
  // as the cases of ColumnRefused show.
  inputData(path, "abc", "100");
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(session.fields().column, 2);
  ASSERT_EQ(session.sampleSet().N, 4);
  EXPECT_EQ(session.sampleSet().samples[1].real(), 20.0f);
}

TEST_F(MainDialogTest, FieldsAreReadByTheirLeadingNumber) {
  start();
  // Leading blanks are skipped and reading stops at the first character that does not fit. The
  // column is read as an integer, so 2.9x gives 2 and is not rounded to 3, while 1e3 Hz gives
  // 1000.
  inputData(dir.write("in.dat", kTwoColumns), "  2.9x", " 1e3 Hz");
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(session.fields().column, 2);
  EXPECT_EQ(session.fields().frequency, 1000.0f);
}

struct RefusedColumn {
  const char* name;
  const char* text;
  // What the session holds afterwards. For text that is no number, this is the zero a new session
  // starts with.
  int stored;
};

class ColumnRefused : public MainDialogTest, public testing::WithParamInterface<RefusedColumn> {};

TEST_P(ColumnRefused, SaysColumnErrorAfterTheHeaderWasRead) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), GetParam().text, "100");
  EXPECT_EQ(messages(), Texts{"Column error."});
  // The list is filled although the load was refused, which shows that the header scan comes
  // before the column check.
  EXPECT_EQ(dialog.rows(control::columnList), (Rows{"  1 time", "  2 value"}));
  EXPECT_EQ(session.fields().column, GetParam().stored);  // the refused value stays stored
  EXPECT_EQ(session.sampleSet().N, 0);
  EXPECT_EQ(state(), State::noData);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnRefused,
                         testing::Values(RefusedColumn{"Zero", "0", 0}, RefusedColumn{"MinusOne", "-1", -1},
                                         RefusedColumn{"LettersWhileStoredZero", "abc", 0}),
                         tavelo::test::RowName());

struct RefusedFrequency {
  const char* name;
  const char* text;
};

class FrequencyRefused : public MainDialogTest, public testing::WithParamInterface<RefusedFrequency> {};

TEST_P(FrequencyRefused, SaysFrequencyErrorAndLoadsNothing) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", GetParam().text);
  EXPECT_EQ(messages(), Texts{"Frequency error."});
  // The column is accepted and stored although the frequency is then refused; a refusal does not
  // undo the fields already taken.
  EXPECT_EQ(session.fields().column, 1);
  EXPECT_EQ(session.sampleSet().N, 0);
  EXPECT_EQ(state(), State::noData);
}

// Each text must leave a frequency that is not a usable positive number. Negative zero compares
// equal to zero; 1e39 exceeds the largest float, about 3.4e38. The word inf, which C's strtof
// would accept, must not count as a number, so like abc and the empty text it leaves the stored
// zero to be refused.
INSTANTIATE_TEST_SUITE_P(Cases, FrequencyRefused,
                         testing::Values(RefusedFrequency{"Zero", "0"}, RefusedFrequency{"MinusFive", "-5"},
                                         RefusedFrequency{"NegativeZero", "-0"},
                                         RefusedFrequency{"LettersWhileStoredZero", "abc"},
                                         RefusedFrequency{"WordInfIsNoNumber", "inf"},
                                         RefusedFrequency{"BeyondSinglePrecision", "1e39"},
                                         RefusedFrequency{"Empty", ""}),
                         tavelo::test::RowName());

// The refused value replaces the stored one instead of being rolled back, as with a refused
// column.
TEST_F(MainDialogTest, RefusedFrequencyStaysStored) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "-5");
  EXPECT_EQ(session.fields().frequency, -5.0f);
}

// A failed header scan does not end Input Data. The load is still tried, so the first message
// comes from the scan and the second from the load.
TEST_F(MainDialogTest, MissingInputFileGivesBothMessagesInOrder) {
  start();
  inputData(dir.file("missing.dat"), "1", "100");
  EXPECT_EQ(messages(), (Texts{"Could not open " + dir.file("missing.dat") + ".",
                               "Could not open file " + dir.file("missing.dat") + " or column error."}));
  EXPECT_EQ(state(), State::noData);
}

// The file opens and its header is readable, so the scan is silent here and both messages come
// from the load: the precise reason first, then the general text.
TEST_F(MainDialogTest, ColumnBeyondTheDataGivesTheLoadersMessageFirst) {
  start();
  const std::string path = dir.write("in.dat", kTwoColumns);
  inputData(path, "3", "100");
  EXPECT_EQ(messages(), (Texts{"Column number error.", "Could not open file " + path + " or column error."}));
  EXPECT_EQ(state(), State::noData);
}

TEST_F(MainDialogTest, InputPathFieldIsCutTo299Characters) {
  const std::string typed = dir.file(std::string(320, 'p'));
  start();
  inputData(typed, "1", "100");
  // The first 299 characters must be used throughout: in the field, in the session and in both
  // messages. The longer path that was typed must appear nowhere.
  const std::string used = typed.substr(0, 299);
  EXPECT_EQ(dialog.text(control::inputPathField), used);  // what it shows is what it uses
  EXPECT_EQ(session.fields().inputPath, used);
  EXPECT_EQ(messages(), (Texts{"Could not open " + used + ".", "Could not open file " + used + " or column error."}));
}

// ------------------------------------------------------------------ Compute PSD

TEST_F(MainDialogTest, ComputePsdListsTheStatisticsAndMakesTheSpectrumReady) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  click(control::computeButton);
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(state(), State::spectrumReady);
  // 1 2 3 4: mean 2.5, sample variance 5/3.
  EXPECT_EQ(dialog.rows(control::statisticsList),
            (Rows{"Number of data points  = 4", "Number of zeros padded = 0", "Number of total points = 4", "",
                  "Average  = 2.5", "Std Dev  = 1.29099", "Variance = 1.66667"}));
  // The session keeps the statistics of the time samples, although the samples themselves have
  // been replaced by the spectrum.
  EXPECT_EQ(session.statistics().average, 2.5f);
  // The spectrum of 1 2 3 4 scaled by 1/4: 2.5, -0.5 +- 0.5i, -0.5.
  ASSERT_EQ(session.sampleSet().N, 4);
  // Index 0 is (1+2+3+4)/4 and index 2 is (1-2+3-4)/4. Both need only small sums and a division by
  // 4, which floats hold exactly, so they are compared for equality.
  EXPECT_EQ(session.sampleSet().samples[0].real(), 2.5f);
  EXPECT_EQ(session.sampleSet().samples[2].real(), -0.5f);
  // Index 1 goes through a twiddle of cos and sin of a quarter turn, which are not exact.
  EXPECT_NEAR(session.sampleSet().samples[1].real(), -0.5f, 1e-6);
  // Only the size of the imaginary part is checked, so the test does not depend on the sign
  // convention of the transform.
  EXPECT_NEAR(std::abs(session.sampleSet().samples[1].imag()), 0.5f, 1e-6);
}

// The zero added to reach four samples counts in the statistics. For 1 2 3 0 the mean is 6/4 =
// 1.5, and the squared deviations sum to 5, so the variance is 5/3; without the padding they would
// be 2 and 1.
TEST_F(MainDialogTest, StatisticsCountThePaddingZeros) {
  start();
  inputData(dir.write("three.dat", "1\n2\n3\n"), "1", "100");
  click(control::computeButton);
  EXPECT_EQ(dialog.rows(control::statisticsList),
            (Rows{"Number of data points  = 3", "Number of zeros padded = 1", "Number of total points = 4", "",
                  "Average  = 1.5", "Std Dev  = 1.29099", "Variance = 1.66667"}));
}

// A sample variance divides by N - 1, which is 0 here, so 0/0 leaves it undefined. The text
// expected is the older Microsoft runtime's spelling of a NaN, not the host's. One sample is still
// a valid transform length, so the spectrum becomes ready.
TEST_F(MainDialogTest, SingleSampleShowsUndefinedSpread) {
  start();
  inputData(dir.write("one.dat", "5\n"), "1", "100");
  click(control::computeButton);
  EXPECT_EQ(dialog.rows(control::statisticsList),
            (Rows{"Number of data points  = 1", "Number of zeros padded = 0", "Number of total points = 1", "",
                  "Average  = 5", "Std Dev  = -1.#IND", "Variance = -1.#IND"}));
  EXPECT_EQ(state(), State::spectrumReady);
}

TEST_F(MainDialogTest, FailedTransformKeepsTheStatesButStillListsTheStatistics) {
  start();
  // A set no loader would leave: three samples cannot be transformed.
  session.adopt(SampleSet{{Complex(1), Complex(2), Complex(6)}, 3, 3, 0}, SpectrumDescription{});
  // adopt() goes past the dialog, so the button has to be enabled by hand to match the session's
  // loaded set.
  dialog.setEnabled(control::computeButton, true);
  command(control::computeButton);
  EXPECT_EQ(messages(), Texts{"Could not compute FFT."});
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(session.sampleSet().samples[2].real(), 6.0f);  // untouched
  // The mean of 1 2 6 is 3 and the squared deviations are 4, 1 and 9, so the variance is 14/2 = 7.
  // The list is filled even though the transform failed.
  EXPECT_EQ(dialog.rows(control::statisticsList),
            (Rows{"Number of data points  = 3", "Number of zeros padded = 0", "Number of total points = 3", "",
                  "Average  = 3", "Std Dev  = 2.64575", "Variance = 7"}));
}

TEST_F(MainDialogTest, ComputePsdWithoutDataDoesNothing) {
  start();
  // The handler has to check the session's state itself; a disabled button is not enough to keep a
  // late command out.
  command(control::computeButton);  // disabled, yet the command arrives
  EXPECT_EQ(dialog.rows(control::statisticsList), Rows{});
  EXPECT_EQ(messages(), Texts{});
  EXPECT_EQ(state(), State::noData);
}

TEST_F(MainDialogTest, ComputePsdNeverRunsTwiceOnOneLoad) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  click(control::computeButton);
  // A copy, not a reference: a reference would follow the session's samples and the comparison
  // below could never fail.
  const std::vector<Complex> spectrum = session.sampleSet().samples;
  click(control::computeButton);  // disabled: nothing arrives
  command(control::computeButton);
  ASSERT_EQ(session.sampleSet().samples.size(), spectrum.size());
  for (std::size_t i = 0; i < spectrum.size(); ++i) {
    EXPECT_EQ(session.sampleSet().samples[i].real(), spectrum[i].real()) << i;
    EXPECT_EQ(session.sampleSet().samples[i].imag(), spectrum[i].imag()) << i;
  }
  // Statistics taken again from the spectrum would differ: the real parts 2.5, -0.5, -0.5, -0.5
  // average 0.25.
  EXPECT_EQ(session.statistics().average, 2.5f);  // statistics of the time samples, not of the spectrum
  EXPECT_EQ(state(), State::spectrumReady);
}

TEST_F(MainDialogTest, FailedLoadAfterComputePsdLeavesTheSpectrumReady) {
  const std::string path = dir.write("in.dat", kTwoColumns);
  start();
  inputData(path, "1", "100");
  click(control::computeButton);
  inputData(path, "3", "100");  // column beyond the data
  EXPECT_EQ(state(), State::spectrumReady);
  // Sent as a command because the button is disabled in this state. A second transform would turn
  // the first sample into 0.25, so the 2.5 below shows that none ran.
  command(control::computeButton);
  EXPECT_EQ(session.sampleSet().samples[0].real(), 2.5f);  // still the spectrum, transformed once
  EXPECT_EQ(session.statistics().average, 2.5f);
}

TEST_F(MainDialogTest, FailedLoadKeepsTheLoadedSetForComputePsd) {
  const std::string path = dir.write("in.dat", kTwoColumns);
  start();
  inputData(path, "1", "100");
  // The load fails on column 3, but the samples of column 1 and the enabled Compute PSD button
  // survive it, so the user can go on with the earlier set.
  inputData(path, "3", "100");
  EXPECT_EQ(state(), State::dataLoaded);
  click(control::computeButton);
  EXPECT_EQ(state(), State::spectrumReady);
  EXPECT_EQ(session.sampleSet().samples[0].real(), 2.5f);  // the spectrum of column 1
  EXPECT_EQ(session.sampleSet().samples[2].real(), -0.5f);
}

TEST_F(MainDialogTest, NewLoadAfterComputePsdGoesBackToDataLoaded) {
  const std::string path = dir.write("in.dat", kTwoColumns);
  start();
  inputData(path, "1", "100");
  click(control::computeButton);
  inputData(path, "2", "100");
  EXPECT_EQ(state(), State::dataLoaded);
  // A plain sample of column 2 again, not a spectrum value; Compute PSD may now run once on this
  // new set.
  EXPECT_EQ(session.sampleSet().samples[0].real(), 10.0f);
}

// ------------------------------------------------------------------ Output Data

TEST_F(MainDialogTest, OutputDataTwiceWritesTheSameSpectrumToBothFiles) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "2", "100");
  click(control::computeButton);
  dialog.type(control::outputPathField, dir.file("first.out"));
  click(control::outputDataButton);
  dialog.type(control::outputPathField, dir.file("second.out"));
  // Writing must leave the session untouched, otherwise the second file would differ from the
  // first.
  click(control::outputDataButton);
  EXPECT_EQ(messages(), Texts{});
  const tavelo::test::FileContent first = readFile(dir.file("first.out"));
  const tavelo::test::FileContent second = readFile(dir.file("second.out"));
  ASSERT_TRUE(first.exists);
  ASSERT_TRUE(second.exists);
  EXPECT_EQ(first.bytes, second.bytes);
  // rfind with position 0 looks only at the start of the text, so this checks that the file begins
  // with the title line, ended by a carriage return and line feed.
  EXPECT_EQ(first.bytes.rfind("T: Two columns\r\n", 0), 0u);
  EXPECT_EQ(state(), State::spectrumReady);
  EXPECT_EQ(session.fields().outputPath, dir.file("second.out"));
}

TEST_F(MainDialogTest, OutputDataUsesTheValuesOfTheLoadNotTheFieldsTypedSince) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "2", "100");
  click(control::computeButton);
  dialog.type(control::outputPathField, dir.file("before.out"));
  click(control::outputDataButton);
  // Both fields are changed between the two writes. Equal files show that the output describes the
  // load that produced the spectrum and ignores what the fields say now.
  dialog.type(control::columnField, "1");
  dialog.type(control::frequencyField, "999");
  dialog.type(control::outputPathField, dir.file("after.out"));
  click(control::outputDataButton);
  EXPECT_EQ(readFile(dir.file("before.out")).bytes, readFile(dir.file("after.out")).bytes);
}

TEST_F(MainDialogTest, OutputDataThatCannotOpenItsFileSaysSo) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  click(control::computeButton);
  const std::string path = dir.file("no-such-folder/out.dat");
  dialog.type(control::outputPathField, path);
  click(control::outputDataButton);
  EXPECT_EQ(messages(), Texts{"Could not open " + path + "."});
  // The spectrum survives a failed write, so the user can correct the path and press Output Data
  // again.
  EXPECT_EQ(state(), State::spectrumReady);
}

TEST_F(MainDialogTest, OutputDataThatCannotWriteSaysSo) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  click(control::computeButton);
  // On Linux this device opens normally but fails each write as if the disk were full, which
  // separates a write error from an open error. With buffered output such an error may surface
  // only at the flush or close, so those results matter too.
  dialog.type(control::outputPathField, "/dev/full");
  click(control::outputDataButton);
  EXPECT_EQ(messages(), Texts{"Could not write /dev/full."});
  EXPECT_EQ(state(), State::spectrumReady);
}

TEST_F(MainDialogTest, OutputPathFieldIsCutTo299Characters) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  click(control::computeButton);
  // The folder does not exist, so opening fails and the message reveals which path was really
  // used: the first 299 characters.
  const std::string typed = dir.file("no-such-folder/" + std::string(320, 'q'));
  dialog.type(control::outputPathField, typed);
  click(control::outputDataButton);
  EXPECT_EQ(dialog.text(control::outputPathField), typed.substr(0, 299));
  EXPECT_EQ(session.fields().outputPath, typed.substr(0, 299));
  EXPECT_EQ(messages(), Texts{"Could not open " + typed.substr(0, 299) + "."});
}

TEST_F(MainDialogTest, OutputDataBeforeTheSpectrumIsReadyWritesNothing) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  dialog.type(control::outputPathField, dir.file("early.out"));
  // Data is loaded but not transformed. The handler must refuse before it opens the file, since
  // even an empty file left behind would fail the next check.
  command(control::outputDataButton);  // disabled, yet the command arrives
  EXPECT_FALSE(readFile(dir.file("early.out")).exists);
  EXPECT_EQ(messages(), Texts{});
}

// ------------------------------------------------------------------ About, Exit, keys

TEST_F(MainDialogTest, AboutRunsTheAboutBoxUntilItsOkButton) {
  start();
  bool stayedOpenOnEscape = false;
  // Queued before the click, because the box is modal and this callback plays the user while it is
  // open. It has to press OK in the end, since Escape does not close the box.
  services.answerDialog([&](HeadlessDialog& about) {
    about.command(2);  // Escape
    stayedOpenOnEscape = !about.closed();
    about.click(resources::control::ok);
  });
  click(control::aboutButton);
  // The number of the dialog template that was run: 2 for the About box, against 1 for the main
  // dialog in the last test. It has nothing to do with the command 2 sent above.
  EXPECT_EQ(services.dialogsRun(), std::vector<int>{2});
  EXPECT_TRUE(stayedOpenOnEscape);
  EXPECT_FALSE(dialog.closed());
}

TEST_F(MainDialogTest, ExitClosesTheWindow) {
  start();
  click(control::exitButton);
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(MainDialogTest, CloseRequestClosesTheWindow) {
  start();
  // With no step running the window closes at once and gives the same result as Exit.
  dialog.requestClose();
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(MainDialogTest, EnterEscapeAndListSelectionsAreNotHandled) {
  start();
  inputData(dir.write("in.dat", kTwoColumns), "1", "100");
  // The handler is called directly because its return value is what counts: false means the
  // command was not taken. 1 and 2 are what Enter and Escape send. 0x10003 has 3 in its low 16
  // bits, so a handler that cut ids to 16 bits would mistake it for 3.
  for (int id : {1, 2, control::columnList, control::statisticsList, control::inputPathField, 0, 19, 0x10003}) {
    EXPECT_FALSE(handler.onCommand(dialog, id)) << id;
  }
  EXPECT_FALSE(dialog.closed());
  EXPECT_EQ(state(), State::dataLoaded);
  EXPECT_EQ(messages(), Texts{});
}

TEST_F(MainDialogTest, RunMainDialogRunsTemplateOneUntilClosed) {
  // runMainDialog returns only after the window has closed, so the checks made while it is open
  // have to sit in this callback, and without the Exit click it would not end.
  services.answerDialog([](HeadlessDialog& window) {
    EXPECT_EQ(window.text(control::columnField), "7");
    window.click(control::exitButton);
  });
  // Set before the run, so that the 7 in the column field proves the dialog was started on this
  // session.
  session.fields().column = 7;
  EXPECT_EQ(runMainDialog(session, services), 0);
  EXPECT_EQ(services.dialogsRun(), std::vector<int>{1});
}

}  // namespace
}  // namespace tavelo::ui::test
