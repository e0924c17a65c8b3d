// The window's entry as the program calls it: it makes its own application on the
// offscreen platform, runs the main window until it is closed, and returns the exit
// status, 0 however the window was closed, also after a step that failed.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "run/message_sink.h"
#include "run/session.h"
#include "tests/support/named_case.h"
#include "tests/support/temp_dir.h"
#include "ui/qt/qt_dialog.h"
#include "ui/qt/qt_entry_points.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;
using tavelo::test::PrintTo;

// What the user does once the main window shows; set by each test before the window runs.
std::function<void(QtDialog&)> closeTheWindow;
std::vector<std::string> answeredMessages;

// Runs in every application the entry makes: answers each message box with OK and, once
// the main window shows, closes it as the test says.
void driveTheWindow() {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = dynamic_cast<QMessageBox*>(modal); box && box->isVisible()) {
      answeredMessages.push_back(box->text().toStdString());
      box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = dynamic_cast<QtDialog*>(modal);
               dialog && dialog->isVisible() && dialog->dialogTemplate().id == resources::mainDialog().id) {
      timer->stop();
      closeTheWindow(*dialog);
    }
  });
  timer->start();
}
Q_COREAPP_STARTUP_FUNCTION(driveTheWindow)

void clickExit(QtDialog& dialog) { qobject_cast<QPushButton*>(dialog.control(control::exitButton))->click(); }

struct Closing {
  const char* name;
  bool failedStep;  // a step failed (its message answered) before the window is closed
  void (*close)(QtDialog&);
};

class WindowEntry : public testing::TestWithParam<Closing> {};

TEST_P(WindowEntry, ReturnsZeroOnceTheWindowIsClosed) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  tavelo::test::TempDir dir;
  Session session;
  session.fields().inputPath = GetParam().failedStep ? dir.file("missing.dat") : "";
  session.fields().fieldCount = GetParam().failedStep ? 1 : 0;
  closeTheWindow = GetParam().close;
  answeredMessages.clear();
  RecordingSink sink;
  char name[] = "tavelo";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(runQtWindow(session, sink, 1, argv), 0);
  EXPECT_EQ(sink.messages, std::vector<std::string>{});
  const std::vector<std::string> expected =
      GetParam().failedStep ? std::vector<std::string>{"Could not open " + dir.file("missing.dat") + "."}
                            : std::vector<std::string>{};
  EXPECT_EQ(answeredMessages, expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowEntry,
                         testing::Values(Closing{"ExitButton", false, clickExit},
                                         Closing{"CloseBox", false,
                                                 [](QtDialog& dialog) { static_cast<QWidget&>(dialog).close(); }},
                                         Closing{"ExitAfterAFailedStep", true, clickExit}),
                         tavelo::test::RowName());

}  // namespace
}  // namespace tavelo::ui
