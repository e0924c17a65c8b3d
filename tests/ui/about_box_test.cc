/*
 * Drives the About box on the headless backend, both directly and through a modal run, to show
 * that the OK command closes it with result 0 and that no backend problem is noted.
 */
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "ui/headless_platform.h"

namespace tavelo::ui {
namespace {

class AboutBoxTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(window.problems(), std::vector<std::string>{}); }
  AboutBox about;
  // Must stay below `about`, since members are built in declaration order and the window is given
  // the handler.
  HeadlessDialog window{resources::aboutBox(), about};
};

TEST_F(AboutBoxTest, OkClosesWithResultZero) {
  EXPECT_TRUE(window.start());
  window.click(resources::control::ok);
  EXPECT_TRUE(window.closed());
  EXPECT_EQ(window.result(), 0);
}

TEST_F(AboutBoxTest, EscapeAndOtherCommandsDoNothing) {
  window.start();
  EXPECT_FALSE(about.onCommand(window, 2));
  EXPECT_FALSE(about.onCommand(window, 0));
  // The low sixteen bits of this value are 1, so an id cut to a word would pass for OK.
  EXPECT_FALSE(about.onCommand(window, 0x10001));  // the whole parameter must equal 1
  window.requestClose();
  window.paint();
  window.runUntilIdle();
  EXPECT_FALSE(window.closed());
}

TEST(AboutBoxRun, RunsModallyAndReturnsTheResultOfOk) {
  HeadlessServices services;
  AboutBox about;
  services.answerDialog([](HeadlessDialog& window) { window.command(resources::control::ok); });
  EXPECT_EQ(services.runDialog(resources::aboutBox(), about), 0);
  EXPECT_EQ(services.problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavelo::ui
