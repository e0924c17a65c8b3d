#pragma once

// The main dialog on the headless backend, with a fresh session and a temporary folder for
// fixture files. Every test ends with no backend problem and no wait cursor left on.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "run/session.h"
#include "resources/dialog_templates.h"
#include "tests/support/temp_dir.h"
#include "ui/headless_platform.h"
#include "ui/main_dialog.h"

namespace tavelo::ui::test {

namespace control = resources::control;

class MainDialogTest : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(dialog.problems(), std::vector<std::string>{});
    EXPECT_EQ(services.problems(), std::vector<std::string>{});
    EXPECT_EQ(services.waitDepth(), 0);
  }

  // The window opens: its start, then whatever it posted.
  void start() {
    EXPECT_TRUE(dialog.start());
    dialog.runUntilIdle();
  }
  void click(int id) {
    dialog.click(id);
    dialog.runUntilIdle();
  }
  void command(int id) {
    dialog.command(id);
    dialog.runUntilIdle();
  }

  // Fills the four fields and presses Input Data.
  void inputData(const std::string& path, std::string_view column, std::string_view frequency) {
    dialog.type(control::inputPathField, path);
    dialog.type(control::columnField, column);
    dialog.type(control::frequencyField, frequency);
    click(control::inputDataButton);
  }

  std::vector<std::string> messages() const { return services.messageTexts(); }

  enum class State { noData, dataLoaded, spectrumReady, inconsistent };
  // The state the session says, checked against what the two buttons show.
  State state() const {
    const bool compute = session.state() == SessionState::dataLoaded;
    const bool ready = session.state() == SessionState::spectrumReady;
    if (dialog.enabled(control::computeButton) != compute || dialog.enabled(control::outputDataButton) != ready ||
        (compute && ready))
      return State::inconsistent;
    return compute ? State::dataLoaded : ready ? State::spectrumReady : State::noData;
  }

  tavelo::test::TempDir dir;
  Session session;
  HeadlessServices services;
  MainDialog handler{session, services};
  HeadlessDialog dialog{resources::mainDialog(), handler};
};

// Two columns of four lines, with a title, names and units: column 1 is 1 2 3 4, column 2
// is 10 20 30 0.
inline constexpr std::string_view kTwoColumns =
    "T: Two columns\n"
    "C: time\tvalue\n"
    "U: s\tV\n"
    "1\t10\n"
    "2\t20\n"
    "3\t30\n"
    "4\t0\n";

}  // namespace tavelo::ui::test
