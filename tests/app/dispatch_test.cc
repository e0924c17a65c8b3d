// The entry dispatch both entry points share: what each parsed command line runs, where
// its texts go, and which hooks of the entry point it calls.

#include "app/dispatch.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/usage.h"
#include "tests/support/temp_dir.h"

namespace tavelo {
namespace {

// An entry point that records what the dispatch asked of it.
struct RecordedEntry {
  RecordingSink messages;
  std::vector<std::string> printed;
  std::vector<RunFields> windows;
  int oneOutputCalls = 0;
  Entry entry;

  // The hooks capture this and entry points at messages, so a RecordedEntry must stay where it was
  // built; a copy's hooks would still write into the first one.
  explicit RecordedEntry(bool standardStreams = false) {
    entry.messages = &messages;
    entry.print = [this](std::string_view text) {
      printed.emplace_back(text);
      return 0;
    };
    // The window answers 5, a value the other tests here don't expect, so a 5 from run() shows
    // that the dispatch passed the window's own result on.
    entry.window = [this](Session& session) {
      windows.push_back(session.fields());
      return 5;
    };
    entry.beforeOneOutput = [this] { ++oneOutputCalls; };
    entry.standardStreams = standardStreams;
  }

  int run(const std::vector<std::string>& arguments) {
    // The views borrow the strings of arguments, which outlive the dispatch call.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return dispatch(parseOptions(views, Capabilities{.pngPictures = true}), entry);
  }
};

// The message must carry the refused argument, and neither the print nor the window hook may run.
TEST(Dispatch, ARefusedCommandLineShowsOneMessageAndGivesTwo) {
  RecordedEntry e;
  EXPECT_EQ(e.run({"--no-such-option"}), 2);
  ASSERT_EQ(e.messages.messages.size(), 1u);
  EXPECT_NE(e.messages.messages[0].find("--no-such-option"), std::string::npos);
  EXPECT_TRUE(e.printed.empty());
  EXPECT_TRUE(e.windows.empty());
}

TEST(Dispatch, HelpAndVersionPrintThroughTheEntryPoint) {
  RecordedEntry e;
  EXPECT_EQ(e.run({"--help"}), 0);
  EXPECT_EQ(e.run({"--version"}), 0);
  EXPECT_EQ(e.printed, (std::vector<std::string>{std::string(usageText()), "Tavelo " TAVELO_VERSION "\n"}));
  EXPECT_TRUE(e.messages.messages.empty());
}

TEST(Dispatch, FewerThanFiveFieldsOpenTheWindowWithThem) {
  RecordedEntry e;
  EXPECT_EQ(e.run({"in.dat", "out.txt", "2"}), 5);
  ASSERT_EQ(e.windows.size(), 1u);
  EXPECT_EQ(e.windows[0].inputPath, "in.dat");
  EXPECT_EQ(e.windows[0].outputPath, "out.txt");
  EXPECT_EQ(e.windows[0].column, 2);
  EXPECT_EQ(e.oneOutputCalls, 0);
}

TEST(Dispatch, TheFiveFieldRunWritesItsFileAfterTheOneOutputHook) {
  test::TempDir dir;
  // Five plain fields with a final x run the batch: column 1 of two lines at 10 Hz, with out.txt
  // written and no message.
  const std::string input = dir.write("in.dat", "1\n2\n");
  RecordedEntry e;
  EXPECT_EQ(e.run({input, dir.file("out.txt"), "1", "10", "x"}), 0);
  EXPECT_TRUE(test::readFile(dir.file("out.txt")).exists);
  EXPECT_EQ(e.oneOutputCalls, 1);
  EXPECT_TRUE(e.messages.messages.empty());
}

// Without standard streams (the Windows text command line) "-" is a file's name.
TEST(Dispatch, WithoutStandardStreamsADashIsAFileName) {
  test::TempDir dir;
  RecordedEntry e(false);
  // The dash is tried as a file name, can't be opened, and gives 1 with one message, not the 2 of
  // a refused command line.
  EXPECT_EQ(e.run({"-", dir.file("out.txt"), "1", "10", "x"}), 1);
  EXPECT_EQ(e.messages.messages, std::vector<std::string>{"Could not open -."});
}

TEST(Dispatch, ARunOverManyFilesSkipsTheOneOutputHook) {
  test::TempDir dir;
  const std::string input = dir.write("in.dat", "1\n2\n3\n4\n");
  RecordedEntry single;
  EXPECT_EQ(single.run({input, "-o", dir.file("one.csv"), "-c", "1", "-f", "10", "--format=csv"}), 0);
  EXPECT_EQ(single.oneOutputCalls, 1);
  RecordedEntry many;
  // The input's own folder is the output folder here; in.dat becomes in.csv, so the input isn't
  // overwritten. Both runs give the same column, frequency and format, which leaves the output
  // option as what decides about the hook.
  EXPECT_EQ(many.run({"--output-dir", dir.path().string(), "-c", "1", "-f", "10", "--format=csv", input}), 0);
  EXPECT_EQ(many.oneOutputCalls, 0);
  EXPECT_TRUE(test::readFile(dir.file("in.csv")).exists);
}

}  // namespace
}  // namespace tavelo
