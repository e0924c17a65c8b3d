// The main window as a user drives it: the real dialog logic over the Qt backend, buttons
// clicked, fields typed, message boxes and the file dialog answered; the spectrum file
// written, the preview drawn into the plot box, and what a paint of the window costs.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "run/session.h"
#include "resources/dialog_templates.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/main_dialog.h"
#include "ui/qt/plot_box.h"
#include "ui/qt/qt_dialog.h"
#include "ui/qt/qt_services.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;
using test::processEvents;
using test::readFile;
using test::TempDir;
using test::whenModal;

using test::sourceFile;

int redPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(255, 0, 0);
  return count;
}

void click(QtDialog& dialog, int id) { qobject_cast<QPushButton*>(dialog.control(id))->click(); }

void type(QtDialog& dialog, int id, const char* text) {
  qobject_cast<QLineEdit*>(dialog.control(id))->setText(QString::fromUtf8(text));
}

std::vector<std::string> rows(QtDialog& dialog, int id) {
  std::vector<std::string> texts;
  const auto* list = qobject_cast<QListWidget*>(dialog.control(id));
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

struct Answer {
  std::string text;
  bool waitCursorOverBox;
};

// Answers the next `count` message boxes with OK, one after the other, keeping their texts.
void answerMessages(std::vector<Answer>& answers, int count) {
  if (count == 0) return;
  whenModal<QMessageBox>([&answers, count](QMessageBox& box) {
    answers.push_back({box.text().toStdString(), QApplication::overrideCursor() != nullptr});
    answerMessages(answers, count - 1);
    box.button(QMessageBox::Ok)->click();
  });
}

// Runs the main window over `session` with `script` once it is open; the script ends with
// Exit. Returns what the window's run returned.
int runMainWindow(Session& session, std::function<void(QtDialog&)> script) {
  QtServices services;
  whenModal<QtDialog>([script = std::move(script)](QtDialog& dialog) {
    processEvents(20);
    script(dialog);
    click(dialog, control::exitButton);
  });
  return runMainDialog(session, services);
}

TEST(MainWindow, ClickedThroughItWritesWhatTheBatchRunWrites) {
  TempDir dir;
  Session session;
  session.fields().inputPath = sourceFile("examples/bridge.dat");
  session.fields().outputPath = dir.file("spectrum.txt");
  session.fields().column = 2;
  session.fields().frequency = 100.0f;
  session.fields().fieldCount = 4;

  std::optional<test::FileContent> written;
  int redAtStart = -1, redAfterLoad = -1, redAfterCompute = -1;
  bool computeEnabledAfterLoad = false, outputEnabledAfterCompute = false;
  std::vector<std::string> columns, statistics;
  const int result = runMainWindow(session, [&](QtDialog& dialog) {
    const auto& box = *dynamic_cast<PlotBox*>(dialog.control(control::plotBox));
    columns = rows(dialog, control::columnList);
    EXPECT_FALSE(dialog.control(control::computeButton)->isEnabled());
    EXPECT_FALSE(dialog.control(control::outputDataButton)->isEnabled());
    redAtStart = redPixels(box.image());
    click(dialog, control::inputDataButton);
    processEvents(20);
    computeEnabledAfterLoad = dialog.control(control::computeButton)->isEnabled();
    redAfterLoad = redPixels(box.image());
    click(dialog, control::computeButton);
    redAfterCompute = redPixels(box.image());
    statistics = rows(dialog, control::statisticsList);
    outputEnabledAfterCompute = dialog.control(control::outputDataButton)->isEnabled();
    click(dialog, control::outputDataButton);
    written = readFile(session.fields().outputPath);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(columns, (std::vector<std::string>{"  1 time", "  2 strain", "  3 temperature"}));
  EXPECT_TRUE(computeEnabledAfterLoad);
  EXPECT_TRUE(outputEnabledAfterCompute);
  EXPECT_EQ(redAtStart, 0);
  EXPECT_EQ(redAfterLoad, 0);
  EXPECT_GT(redAfterCompute, 0);
  ASSERT_EQ(statistics.size(), 7u);
  EXPECT_EQ(statistics[0], "Number of data points  = 1000");
  EXPECT_EQ(statistics[2], "Number of total points = 1024");
  ASSERT_TRUE(written && written->exists);
  EXPECT_EQ(written->bytes, readFile(sourceFile("tests/e2e/data/bridge-strain.expected")).bytes);
}

TEST(MainWindow, OnePaintOfTheWindowRedrawsThePreviewOnce) {
  Session session;
  session.fields().inputPath = sourceFile("examples/tone.dat");
  session.fields().column = 1;
  session.fields().frequency = 8000.0f;
  session.fields().fieldCount = 4;
  runMainWindow(session, [&](QtDialog& dialog) {
    const auto& box = *dynamic_cast<PlotBox*>(dialog.control(control::plotBox));
    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    processEvents(50);
    const int clears = box.clearCount();
    const int requests = dialog.paintRequests();
    const QImage drawn = box.image();
    ASSERT_GT(redPixels(drawn), 0);
    dialog.repaint();
    processEvents(100);
    EXPECT_EQ(dialog.paintRequests(), requests + 1);
    EXPECT_EQ(box.clearCount(), clears + 1);
    EXPECT_EQ(box.image(), drawn);
  });
}

TEST(MainWindow, ChoosesTheInputFileAndAnswersEveryMessage) {
  Session session;
  const std::string input = sourceFile("examples/bridge.dat");
  std::vector<Answer> answers;
  runMainWindow(session, [&](QtDialog& dialog) {
    EXPECT_EQ(dialog.text(control::inputPathField), "");
    EXPECT_EQ(dialog.text(control::columnField), "0");
    whenModal<QFileDialog>([&](QFileDialog& chooser) { test::confirmFile(chooser, QString::fromStdString(input)); });
    click(dialog, control::inputFileButton);
    processEvents(20);  // the header is read by a posted command
    EXPECT_EQ(dialog.text(control::inputPathField), input);
    EXPECT_EQ(rows(dialog, control::columnList).size(), 3u);

    answerMessages(answers, 1);
    click(dialog, control::inputDataButton);  // column 0
    type(dialog, control::columnField, "9");
    type(dialog, control::frequencyField, "100");
    answerMessages(answers, 2);
    click(dialog, control::inputDataButton);  // column beyond the data lines
    EXPECT_FALSE(dialog.control(control::computeButton)->isEnabled());
  });
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].text, "Column error.");
  EXPECT_EQ(answers[1].text, "Column number error.");
  EXPECT_EQ(answers[2].text, "Could not open file " + input + " or column error.");
  for (const Answer& answer : answers) EXPECT_FALSE(answer.waitCursorOverBox) << answer.text;
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Answers every message box that opens while it lives, keeping the texts, so that a box
// nobody expected fails the test instead of blocking it.
class MessageAnswerer {
 public:
  MessageAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      texts.push_back(box->text().toStdString());
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start(5);
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

// A path that is not valid UTF-8 shows with a replacement character and is used as it is.
TEST(MainWindow, StartUpPathThatIsNotUtf8OpensTheFileItNames) {
  TempDir dir;
  const std::string input = dir.write("caf\xE9.dat", "C: time value\n0 1\n1 2\n2 3\n");
  Session session;
  session.fields().inputPath = input;
  session.fields().column = 2;
  session.fields().frequency = 10.0f;
  session.fields().fieldCount = 4;
  MessageAnswerer answerer;
  std::vector<std::string> columns;
  QString shown;
  bool loaded = false;
  runMainWindow(session, [&](QtDialog& dialog) {
    columns = rows(dialog, control::columnList);
    shown = qobject_cast<QLineEdit*>(dialog.control(control::inputPathField))->text();
    click(dialog, control::inputDataButton);
    loaded = dialog.control(control::computeButton)->isEnabled();
  });
  EXPECT_EQ(answerer.texts, std::vector<std::string>{});
  EXPECT_TRUE(shown.endsWith(QStringLiteral("caf\uFFFD.dat"))) << shown.toStdString();
  EXPECT_EQ(columns, (std::vector<std::string>{"  1 time", "  2 value"}));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(session.fields().inputPath, input);
  EXPECT_EQ(session.sampleSet().N, 4);
}

// The box keeps what was drawn and shows it at every repaint, so the curve of a spectrum
// that a new load replaced must go with the load.
TEST(MainWindow, NewInputDataEmptiesThePreviewUntilComputePsd) {
  Session session;
  session.fields().inputPath = sourceFile("examples/tone.dat");
  session.fields().column = 1;
  session.fields().frequency = 8000.0f;
  session.fields().fieldCount = 4;
  int redComputed = -1, redLoaded = -1, redRepainted = -1, redAgain = -1;
  runMainWindow(session, [&](QtDialog& dialog) {
    const auto& box = *dynamic_cast<PlotBox*>(dialog.control(control::plotBox));
    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    redComputed = redPixels(box.image());
    click(dialog, control::inputDataButton);
    redLoaded = redPixels(box.image());
    dialog.repaint();
    processEvents(50);
    redRepainted = redPixels(box.image());
    click(dialog, control::computeButton);
    redAgain = redPixels(box.image());
  });
  EXPECT_GT(redComputed, 0);
  EXPECT_EQ(redLoaded, 0);
  EXPECT_EQ(redRepainted, 0);
  EXPECT_EQ(redAgain, redComputed);
}

TEST(MainWindow, EnterAndEscapeLeaveItOpen) {
  Session session;
  bool open = false;
  runMainWindow(session, [&](QtDialog& dialog) {
    dialog.control(control::inputDataButton)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    processEvents(20);
    open = dialog.isVisible();
  });
  EXPECT_TRUE(open);
}

// Runs tavelo without arguments with the display variables replaced by `display`
// (DISPLAY only, when given), and puts the test's own environment back afterwards.
test::ProgramResult runWithDisplay(const char* display) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::optional<std::string>> kept;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    kept.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  if (display != nullptr) setenv("DISPLAY", display, 1);
  const auto run = test::runProgram(test::taveloBinary(), {});
  unsetenv("DISPLAY");
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i]) setenv(names[i], kept[i]->c_str(), 1);
  return run;
}

// Without a display the window is not attempted, and a display that is named but does
// not answer ends the start the same way: one line names the batch run instead.
class WindowEntryWithoutDisplay : public testing::TestWithParam<const char*> {};

TEST_P(WindowEntryWithoutDisplay, SaysSoAndFails) {
  const auto run = runWithDisplay(GetParam());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError,
            "tavelo: No display is available for the window; run a batch run instead: "
            "tavelo INPUT OUTPUT COLUMN FREQUENCY X.\n");
}

INSTANTIATE_TEST_SUITE_P(Displays, WindowEntryWithoutDisplay, testing::Values(nullptr, ":97"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param == nullptr ? "None" : "NotAnswering");
                         });

}  // namespace
}  // namespace tavelo::ui
