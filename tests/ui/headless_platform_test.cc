/*
 * Tests the headless backend that the dialog tests stand on: its dialog, drawing surface and
 * services. A recording handler is attached to a dialog, the test acts as the user or the program
 * would, and the recorded commands and the backend's list of problems are compared with what is
 * expected. Misuse is noted in that list rather than thrown, so the tests check its exact texts or
 * its length. The step tests also run work on a second thread and use the progress object to
 * coordinate with it.
 */
#include "ui/headless_platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;

// A handler that records the commands it gets and runs a test's reaction to each.
class Recorder final : public DialogHandler {
 public:
  bool onInit(DialogHost&) override { return true; }
  bool onCommand(DialogHost& host, int id) override {
    // Recorded before the reaction runs, so a command sent from inside a reaction is listed after
    // the one that caused it.
    received.push_back(id);
    // Tests that only record leave `react` empty, and calling an empty std::function would throw.
    if (react) react(host, id);
    return true;
  }
  void onPaint(DialogHost& host) override {
    ++paints;
    if (paintPosts) host.postCommand(paintPosts);
  }
  // A result other than 0 lets a test tell that the value given to close is the one kept.
  void onClose(DialogHost& host) override { host.close(7); }

  std::vector<int> received;
  std::function<void(DialogHost&, int)> react;
  int paints = 0;
  int paintPosts = 0;
};

TEST(HeadlessDialog, SentCommandsRunAtOncePostedOnesAfterwardsInOrder) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  recorder.react = [](DialogHost& host, int id) {
    // Without this guard the reaction would also run for 13, which it sends itself, and recurse
    // without end.
    if (id != control::inputDataButton) return;
    host.postCommand(11);
    host.sendCommand(13);
    host.postCommand(14);
  };
  dialog.click(control::inputDataButton);
  // The click delivers 12; its reaction queues 11, has 13 delivered on the spot and queues 14. The
  // queue is then emptied in posting order, which gives 11 and 14 and a count of 2.
  EXPECT_EQ(recorder.received, (std::vector<int>{12, 13}));
  EXPECT_EQ(dialog.runUntilIdle(), 2);
  EXPECT_EQ(recorder.received, (std::vector<int>{12, 13, 11, 14}));
}

TEST(HeadlessDialog, DisabledButtonSendsNothingButACommandStillArrives) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  dialog.setEnabled(control::computeButton, false);
  dialog.click(control::computeButton);
  EXPECT_TRUE(recorder.received.empty());
  // Disabling a button stops its clicks only; a command given directly bypasses the button's
  // state.
  dialog.command(control::computeButton);
  EXPECT_EQ(recorder.received, std::vector<int>{control::computeButton});
}

TEST(HeadlessDialog, EndlessPostingIsStoppedAndReported) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  // Each delivered command posts one more, so the queue never empties and the run stops at its cap
  // of 10000 deliveries.
  recorder.react = [](DialogHost& host, int id) { host.postCommand(id); };
  dialog.postCommand(11);
  EXPECT_EQ(dialog.runUntilIdle(), 10000);
  EXPECT_EQ(dialog.problems(), std::vector<std::string>{"posted commands never ran out"});
}

TEST(HeadlessDialog, TextLimitCutsWhatIsTypedAndRefusesLongerSetTexts) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  // -1 means that no limit has been set.
  EXPECT_EQ(dialog.textLimit(control::outputPathField), -1);
  dialog.type(control::outputPathField, "abcdefgh");
  EXPECT_EQ(dialog.text(control::outputPathField), "abcdefgh");
  dialog.setTextLimit(control::outputPathField, 5);
  EXPECT_EQ(dialog.textLimit(control::outputPathField), 5);
  dialog.type(control::outputPathField, "abcdefgh");
  EXPECT_EQ(dialog.text(control::outputPathField), "abcde");
  // Typing replaces the field's text: after abcde, typing abc leaves abc.
  dialog.type(control::outputPathField, "abc");
  EXPECT_EQ(dialog.text(control::outputPathField), "abc");
  // Five characters exactly fill the limit and are accepted; the six set below are one too many.
  // Typed text is cut without a problem, but an overlong text set by the program is reported, as
  // is a limit on a list.
  dialog.setText(control::outputPathField, "vwxyz");
  EXPECT_EQ(dialog.problems(), std::vector<std::string>{});
  dialog.setText(control::outputPathField, "uvwxyz");
  dialog.setTextLimit(control::columnList, 5);
  EXPECT_EQ(dialog.problems(), (std::vector<std::string>{"a text of 6 characters set into control 6, which takes 5",
                                                         "text limit 5 for control 7"}));
}

TEST(HeadlessDialog, ClosingEndsDeliveryAndKeepsTheResult) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  // Still queued when the dialog closes, and dropped: the later run delivers 0 commands.
  dialog.postCommand(11);
  dialog.requestClose();
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.result(), 7);
  EXPECT_EQ(dialog.runUntilIdle(), 0);
  dialog.click(control::exitButton);
  EXPECT_TRUE(recorder.received.empty());
}

TEST(HeadlessDialog, RefusesWhatARealPlatformWould) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  // The list is empty, so 0 is the only position a row can go to. Each of these four calls adds
  // one problem, and the refused row leaves the list empty.
  dialog.insertRow(control::columnList, 1, "beyond the end");
  dialog.resetList(control::inputPathField);
  dialog.type(control::plotBox, "text");
  dialog.setText(42, "nowhere");
  EXPECT_EQ(dialog.problems().size(), 4u);
  EXPECT_EQ(dialog.rows(control::columnList), std::vector<std::string>{});
}

TEST(HeadlessDialog, RowsGoWhereTheyAreInserted) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  dialog.insertRow(control::columnList, 0, "b");
  dialog.insertRow(control::columnList, 0, "a");
  // The list holds a and b by now, so position 2 equals its length and appends.
  dialog.insertRow(control::columnList, 2, "c");
  EXPECT_EQ(dialog.rows(control::columnList), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(dialog.problems().empty());
}

TEST(HeadlessDialog, ButtonsShowTheirCaptionsAndFieldsStartEmpty) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  EXPECT_EQ(dialog.text(control::computeButton), "Compute PSD");
  EXPECT_EQ(dialog.text(control::inputPathField), "");
  EXPECT_TRUE(dialog.enabled(control::outputDataButton));
}

TEST(HeadlessDialog, AStepRunsOnAnotherThreadAndShowsNoProgressWhenQuick) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  StepProgress progress;
  std::thread::id ranOn;
  EXPECT_TRUE(dialog.runStep("Quick", progress, [&] { ranOn = std::this_thread::get_id(); }));
  // A default-constructed id stands for no thread, so this shows that the work ran at all; the
  // next check shows that it ran elsewhere.
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(dialog.stepsRun(), 1);
  EXPECT_TRUE(dialog.progressWindows().empty());  // done long before half a second
  EXPECT_EQ(dialog.problems(), std::vector<std::string>{});
}

TEST(HeadlessDialog, TheProgressWindowFollowsTheStepAndItsCancelEndsIt) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  // With no delay the window is up from the start, so the callback below can expect it on its
  // first call.
  dialog.progressDelay = std::chrono::milliseconds(0);
  StepProgress progress;
  progress.setTotal(4);
  int looks = 0;  // counted once the work has reported its first quarter
  dialog.whileStepRuns = [&](HeadlessDialog& d) {
    EXPECT_TRUE(d.progressShown());
    // Looks count only after the work has reported 1 of 4, so the cancel cannot come before there
    // is progress to record.
    if (progress.done() >= 1 && ++looks == 3) d.pressCancel();
  };
  // The work goes on until it sees the cancel, a quarter at a time.
  const bool ended = dialog.runStep("Long", progress, [&] {
    // The inner wait ends only on a cancel, so the loop reports quarter 1 and never reaches
    // quarter 2. That is why the last recorded fraction is 0.25 and the last count 1.
    for (int quarter = 1; quarter <= 3 && !progress.cancelled(); ++quarter) {
      progress.setDone(static_cast<std::uint64_t>(quarter));
      while (!progress.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_FALSE(ended);
  EXPECT_EQ(looks, 3);
  ASSERT_EQ(dialog.progressWindows().size(), 1u);
  EXPECT_EQ(dialog.progressWindows()[0].title, "Long");
  EXPECT_TRUE(dialog.progressWindows()[0].cancelPressed);
  // At least three, not exactly: the window may also be looked at before the first quarter is
  // reported.
  EXPECT_GE(dialog.progressWindows()[0].fractions.size(), 3u);
  EXPECT_EQ(dialog.progressWindows()[0].fractions.back(), 0.25);
  EXPECT_EQ(dialog.progressWindows()[0].done.back(), 1u);
  EXPECT_FALSE(dialog.progressShown());
  EXPECT_EQ(dialog.problems(), std::vector<std::string>{});
}

TEST(HeadlessDialog, CancelWithoutAProgressWindowAndAStepInsideAStepAreProblems) {
  Recorder recorder;
  HeadlessDialog dialog(resources::mainDialog(), recorder);
  dialog.pressCancel();
  dialog.progressDelay = std::chrono::milliseconds(0);
  StepProgress outer, inner;
  // `innerEnded` starts as true so that the false checked below must come from the refused call.
  bool innerRan = false, innerEnded = true;
  dialog.whileStepRuns = [&](HeadlessDialog& d) {
    innerEnded = d.runStep("Inner", inner, [&] { innerRan = true; });
    // The outer work loops until it is cancelled, so without this the test would never finish.
    outer.cancel();
  };
  dialog.runStep("Outer", outer, [&] {
    while (!outer.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_FALSE(innerRan);
  EXPECT_FALSE(innerEnded);
  EXPECT_EQ(dialog.problems(), (std::vector<std::string>{"Cancel pressed with no progress window shown",
                                                         "a step started while another runs"}));
}

TEST(HeadlessSurface, LinesRunFromTheCurrentPositionInTheCurrentPen) {
  HeadlessSurface surface({10, 10});
  // setPen returns the pen it replaces, which is black on a new surface.
  EXPECT_EQ(surface.setPen({1, 2, 3}), (Colour{0, 0, 0}));
  surface.moveTo(1, 1);
  surface.lineTo(5, 1);
  surface.lineTo(5, 6);
  using Segment = HeadlessSurface::Segment;
  // lineTo moves the current position to its end, so the second line starts at 5, 1.
  EXPECT_EQ(surface.segments(), (std::vector<Segment>{{1, 1, 5, 1, {1, 2, 3}}, {5, 1, 5, 6, {1, 2, 3}}}));
  surface.clear();
  EXPECT_TRUE(surface.segments().empty());
  // Clearing drops the segments but not the call log, which holds setPen, moveTo, two lineTo and
  // clear itself.
  EXPECT_EQ(surface.calls().size(), 5u);
}

TEST(HeadlessServices, ScriptedAnswersAreUsedInOrder) {
  HeadlessServices services;
  Recorder recorder;
  HeadlessDialog owner(resources::mainDialog(), recorder);
  services.answerChooser("first.dat");
  // An empty answer plays a cancelled chooser: the call returns false and leaves the path alone.
  services.answerChooser(std::nullopt);
  std::string path = "start.dat";
  EXPECT_TRUE(services.chooseFile(owner, path, true, {}));
  EXPECT_EQ(path, "first.dat");
  EXPECT_FALSE(services.chooseFile(owner, path, false, {}));
  EXPECT_EQ(path, "first.dat");
  EXPECT_FALSE(services.chooseFile(owner, path, false, {}));  // no answer left
  EXPECT_EQ(services.problems(), std::vector<std::string>{"file chooser opened without a script"});
  ASSERT_EQ(services.chooserRequests().size(), 3u);
  // A request keeps the path the chooser was opened with, here the first answer. The unscripted
  // third call is recorded as well.
  EXPECT_EQ(services.chooserRequests()[1].path, "first.dat");
}

TEST(HeadlessServices, MessagesRecordTheWaitCursorAroundThem) {
  HeadlessServices services;
  services.showMessage("Outside.");
  {
    WaitCursor wait(services);
    services.showMessage("Inside.");
  }
  EXPECT_EQ(services.messageTexts(), (std::vector<std::string>{"Outside.", "Inside."}));
  EXPECT_EQ(services.messages()[0].waitDepth, 0);
  // The depth is noted when the message is shown. It falls back to 0 as the block ends, while
  // waitCount keeps the total of waits begun.
  EXPECT_EQ(services.messages()[1].waitDepth, 1);
  EXPECT_EQ(services.waitDepth(), 0);
  EXPECT_EQ(services.waitCount(), 1);
}

TEST(HeadlessServices, DialogLeftOpenByItsScriptFails) {
  HeadlessServices services;
  Recorder recorder;
  services.answerDialog([](HeadlessDialog&) {});
  // A script that returns without closing the dialog yields -1 and a problem, so a modal run
  // cannot hang.
  EXPECT_EQ(services.runDialog(resources::aboutBox(), recorder), -1);
  EXPECT_EQ(services.problems(), std::vector<std::string>{"dialog 2 left open by its script"});
}

}  // namespace
}  // namespace tavelo::ui
