// The Qt dialog host: layout from the template, what reaches the handler (commands, Enter
// and Escape, close requests, paint requests) and in which order, and the controls.

#include "ui/qt/qt_dialog.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "tests/support/named_case.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/about_box.h"
#include "ui/qt/plot_box.h"
#include "ui/qt/window_icon.h"

namespace tavelo::ui {
namespace {

namespace res = resources;
namespace control = resources::control;
using tavelo::test::PrintTo;
using test::processEvents;

// Records every request; what it does with them is up to the test.
class RecordingHandler final : public DialogHandler {
 public:
  // Logs before calling the callback, so "init" stands first even when the callback closes the
  // dialog at once.
  bool onInit(DialogHost& host) override {
    log.push_back("init");
    if (init) init(host);
    return true;
  }
  // The entry is written before the callback runs, so a command sent from inside the callback is
  // logged after the one that caused it. The order tests depend on this.
  bool onCommand(DialogHost& host, int id) override {
    log.push_back("command " + std::to_string(id));
    if (command) command(host, id);
    return true;
  }
  // Paints are counted and kept out of the log: tests compare the whole log exactly, and a paint
  // entry would break those comparisons.
  void onPaint(DialogHost&) override { ++paints; }
  // Unless closeOnRequest is set, the request is only logged and the dialog stays open. The result
  // 7 differs from runScripted's -2, so a test can tell which of them closed the dialog.
  void onClose(DialogHost& host) override {
    log.push_back("close request");
    if (closeOnRequest) host.close(7);
  }

  // Both callbacks may stay empty. Calling an empty std::function throws, hence the checks before
  // each call.
  std::function<void(DialogHost&)> init;
  std::function<void(DialogHost&, int)> command;
  bool closeOnRequest = false;
  std::vector<std::string> log;
  int paints = 0;
};

// Pixels from dialog units at the dialog font's base units, 7 by 13, rounded.
int across(int units) { return static_cast<int>(std::floor(units * 7 / 4.0 + 0.5)); }
// The 8.0 keeps the division from truncating: 9 units are 14.625 pixels and give 15, where
// whole-number division would give 14.
int down(int units) { return static_cast<int>(std::floor(units * 13 / 8.0 + 0.5)); }

// Runs `dialog` with `script` started from the event loop once the dialog is open; the
// script ends it with close() unless the handler did.
int runScripted(QtDialog& dialog, std::function<void()> script) {
  // A timer of zero fires only once an event loop runs, which here is the one inside run(). With
  // the dialog as its context, the timer is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &dialog, [&dialog, script = std::move(script)] {
    processEvents(20);
    script();
    // Without this fallback run() would not return when a script leaves the dialog open. If the
    // handler has already closed it, the handler's result stands and -2 is ignored.
    dialog.close(-2);
  });
  return dialog.run();
}

class DialogLayout : public testing::TestWithParam<const res::DialogTemplate*> {};

TEST_P(DialogLayout, PutsEveryControlAtItsConvertedRectangle) {
  const res::DialogTemplate& tmpl = *GetParam();
  RecordingHandler handler;
  QtDialog dialog(tmpl, handler);
  // across() and down() have 7 and 13 built in, so with other base units every rectangle expected
  // below would be wrong. The test stops here in that case.
  ASSERT_EQ(dialog.units(), (BaseUnits{7, 13}));
  // The About box draws its own frame, three pixels, around the template's area.
  const int frame = (tmpl.styles & res::kTitleBar) ? 0 : 3;
  // The frame counts on both sides for the size, but only once, at the left and top, when a
  // control is placed.
  EXPECT_EQ(dialog.size(), QSize(across(tmpl.width) + 2 * frame, down(tmpl.height) + 2 * frame));
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // The loop uses one index for both lists, so their lengths must agree before it starts.
  ASSERT_EQ(dialog.widgets().size(), tmpl.controls.size());
  for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
    const res::Control& c = tmpl.controls[i];
    SCOPED_TRACE("control " + std::string(c.caption) + " id " + std::to_string(c.id));
    // Position and size are rounded separately. A control at x 2 with width 2 starts at pixel 4
    // and is 4 wide, ending at 8, although across(4) alone is 7.
    EXPECT_EQ(dialog.widgets()[i]->geometry(),
              QRect(across(c.x) + frame, down(c.y) + frame, across(c.width), down(c.height)));
    // Controls with kNoId cannot be looked up by id and are reached only by their position in
    // widgets().
    if (c.id != res::kNoId) {
      EXPECT_EQ(dialog.control(c.id), dialog.widgets()[i]);
    }
  }
}

TEST_P(DialogLayout, OverlapsNoControlsAndFitsEveryCaption) {
  const res::DialogTemplate& tmpl = *GetParam();
  RecordingHandler handler;
  QtDialog dialog(tmpl, handler);
  const QFontMetrics metrics(dialog.font());
  const auto& widgets = dialog.widgets();
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const res::Control& c = tmpl.controls[i];
    SCOPED_TRACE("control " + std::string(c.caption) + " id " + std::to_string(c.id));
    EXPECT_TRUE(dialog.rect().contains(widgets[i]->geometry()));
    // Starting at i + 1 compares each pair once and never a control with itself.
    for (std::size_t j = i + 1; j < widgets.size(); ++j)
      EXPECT_FALSE(widgets[i]->geometry().intersects(widgets[j]->geometry())) << "and " << j;
    // The caption's length is passed along, so the text needs no terminating zero.
    const int textWidth = metrics.horizontalAdvance(QString::fromUtf8(c.caption.data(), c.caption.size()));
    if (c.kind == res::ControlKind::label) {
      EXPECT_LE(textWidth, widgets[i]->width());
      EXPECT_LE(metrics.height(), widgets[i]->height());
    }
    if (c.kind == res::ControlKind::pushButton) {
      // Room for the button's bevel on both sides.
      EXPECT_LE(textWidth + 8, widgets[i]->width());
      EXPECT_LE(metrics.height() + 4, widgets[i]->height());
    }
  }
}

// GoogleTest needs a distinct name for each case of a suite. Any id but 1 becomes "About", so a
// third template would need a name of its own here.
INSTANTIATE_TEST_SUITE_P(Templates, DialogLayout, testing::Values(&res::mainDialog(), &res::aboutBox()),
                         [](const auto& info) { return info.param->id == 1 ? "Main" : "About"; });

TEST(QtDialog, BuildsTheControlsTheTemplateNames) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  EXPECT_EQ(dialog.windowTitle(), "Tavelo");
  // qobject_cast gives null for a widget of another class, so the assertion after it checks the
  // control's kind as well as its presence.
  auto* input = qobject_cast<QPushButton*>(dialog.control(control::inputFileButton));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->text(), "Input File");
  // In a QDialog an auto-default button takes Enter as a click. Here Enter must reach the handler
  // as command 1 instead.
  EXPECT_FALSE(input->autoDefault());
  EXPECT_FALSE(input->isDefault());
  // Found by position: widgets() keeps the order of the template's controls.
  auto* label = qobject_cast<QLabel*>(dialog.widgets()[2]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Column Number");
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  auto* columns = qobject_cast<QListWidget*>(dialog.control(control::columnList));
  auto* statistics = qobject_cast<QListWidget*>(dialog.control(control::statisticsList));
  ASSERT_NE(columns, nullptr);
  ASSERT_NE(statistics, nullptr);
  EXPECT_EQ(columns->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(statistics->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(statistics->isSortingEnabled());
  // Tab must skip this list; the check says nothing about focus by mouse click.
  EXPECT_EQ(statistics->focusPolicy() & Qt::TabFocus, 0);
  EXPECT_NE(qobject_cast<QLineEdit*>(dialog.control(control::frequencyField)), nullptr);
  // dynamic_cast does not depend on PlotBox declaring Q_OBJECT, which qobject_cast requires.
  EXPECT_NE(dynamic_cast<PlotBox*>(dialog.control(control::plotBox)), nullptr);
  EXPECT_EQ(dialog.control(control::plotBox)->focusPolicy(), Qt::NoFocus);
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST(QtDialog, AboutBoxHasNoTitleBarAndShowsTheIcon) {
  AboutBox about;
  QtDialog dialog(res::aboutBox(), about);
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  auto* icon = qobject_cast<QLabel*>(dialog.widgets()[0]);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
}

TEST(QtDialog, TextsEnabledStatesAndRowsInTheOrderInserted) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  dialog.setText(control::inputPathField, "data/a b.dat");
  EXPECT_EQ(dialog.text(control::inputPathField), "data/a b.dat");
  dialog.setEnabled(control::computeButton, false);
  EXPECT_FALSE(dialog.control(control::computeButton)->isEnabled());
  dialog.setEnabled(control::computeButton, true);
  EXPECT_TRUE(dialog.control(control::computeButton)->isEnabled());

  auto* list = qobject_cast<QListWidget*>(dialog.control(control::columnList));
  dialog.insertRow(control::columnList, 0, "b");
  dialog.insertRow(control::columnList, 1, "a");
  // Inserting at 0 moves the earlier rows down, giving c, b, a. That is neither sorted nor the
  // order of the calls, so the index alone decides.
  dialog.insertRow(control::columnList, 0, "c");
  // With three rows, index 9 must add nothing. QListWidget's own insertItem would append the row
  // instead, so the host has to refuse it.
  dialog.insertRow(control::columnList, 9, "beyond the end");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "c");
  EXPECT_EQ(list->item(1)->text(), "b");
  EXPECT_EQ(list->item(2)->text(), "a");
  dialog.resetList(control::columnList);
  EXPECT_EQ(list->count(), 0);
}

// What the user enters in a limited field, and what the field then holds: the limit counts
// the bytes of the text, and a character is never cut in two.
struct LimitedEntry {
  const char* name;
  QString entered;
  std::string held;
};

class LimitedField : public testing::TestWithParam<LimitedEntry> {};

// The limit is checked both in what the host returns and in what the widget shows, so neither can
// hide an excess in the other.
TEST_P(LimitedField, HoldsAtMostTheLimitInBytes) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  dialog.setTextLimit(control::outputPathField, 299);
  auto* edit = qobject_cast<QLineEdit*>(dialog.control(control::outputPathField));
  edit->insert(GetParam().entered);  // typing or pasting it
  EXPECT_EQ(dialog.text(control::outputPathField), GetParam().held);
  EXPECT_EQ(edit->text().toStdString(), GetParam().held);
  // A letter of two bytes more than fits is refused whole.
  if (GetParam().held.size() >= 298) {
    // With 298 or 299 bytes held, two more would pass 299. The row holding 296 bytes is left out
    // by the condition above, because the letter would fit there and make 298.
    edit->insert(QString(QChar(0xE9)));
    EXPECT_EQ(dialog.text(control::outputPathField), GetParam().held);
  }
}

// Repeats a piece of several bytes, which std::string's count constructor cannot do with its
// single char. A count of zero or less gives an empty string.
std::string repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Characters of one, two and four bytes meet the limit of 299 differently. A 75th four-byte letter
// would make 300, so the text stops at 296 with three bytes unused, and no surrogate pair may be
// split.
INSTANTIATE_TEST_SUITE_P(
    Entries, LimitedField,
    testing::Values(LimitedEntry{"ShortAsItIs", QStringLiteral("out.dat"), "out.dat"},
                    LimitedEntry{"ExactlyTheLimit", QString(299, u'a'), std::string(299, 'a')},
                    LimitedEntry{"LongerIsCut", QString(320, u'a'), std::string(299, 'a')},
                    // Two bytes each: 149 letters are 298 bytes, the 150th would be 300.
                    LimitedEntry{"TwoByteLetters", QString(200, QChar(0xE9)), repeated("\xC3\xA9", 149)},
                    // Four bytes and two UTF-16 units each: 74 of them are 296 bytes.
                    LimitedEntry{"FourByteLetters", QString::fromUtf8(repeated("\xF0\x9F\x98\x80", 100)),
                                 repeated("\xF0\x9F\x98\x80", 74)}),
    test::RowName());

// A text set by the logic comes back byte for byte, also where it is not valid UTF-8 and
// shows with replacement characters, until the user changes what it shows.
class SetBytes : public testing::TestWithParam<std::string> {};

TEST_P(SetBytes, ComeBackUntilTheUserEdits) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  dialog.setTextLimit(control::inputPathField, 299);
  auto* edit = qobject_cast<QLineEdit*>(dialog.control(control::inputPathField));
  const std::string bytes = GetParam();
  dialog.setText(control::inputPathField, bytes);
  EXPECT_EQ(dialog.text(control::inputPathField), bytes);
  // For bytes that are not valid UTF-8 this text has replacement characters, so converting it back
  // would not give the original bytes.
  const QString shown = edit->text();
  // Puts the cursor at the end without selecting anything, so the typed letter is appended and
  // Backspace removes just that letter.
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral("x"));
  // Once edited, the field's text is what is used.
  EXPECT_EQ(dialog.text(control::inputPathField), (shown + QStringLiteral("x")).toStdString());
  // Taking the edit back restores the original bytes. What counts is whether the field shows what
  // the set text showed, not whether it was ever edited.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), shown);
  EXPECT_EQ(dialog.text(control::inputPathField), bytes);
  edit->setText(QStringLiteral("other.dat"));
  EXPECT_EQ(dialog.text(control::inputPathField), "other.dat");
}

INSTANTIATE_TEST_SUITE_P(Texts, SetBytes,
                         testing::Values(std::string("caf\xE9.dat"), std::string("caf\xC3\xA9.dat"),
                                         std::string("\xFF\xFE/\x80")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // index is used and not the bytes.
                           return "Text" + std::to_string(info.index);
                         });

TEST(QtDialog, ALimitCutsNoTextTheLogicSets) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  dialog.setTextLimit(control::inputPathField, 299);
  // 299 bytes that show as 897 bytes of UTF-8.
  const std::string bytes(299, '\xE9');
  dialog.setText(control::inputPathField, bytes);
  // Each invalid byte shows as one replacement character, a single UTF-16 unit but three bytes in
  // UTF-8. Measured on the shown text, 897 bytes would exceed the limit of 299, yet nothing may be
  // cut.
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.control(control::inputPathField))->text().size(), 299);
  EXPECT_EQ(dialog.text(control::inputPathField), bytes);
}

TEST(QtDialog, RunReturnsTheResultTheHandlerClosedWith) {
  RecordingHandler handler;
  handler.command = [](DialogHost& host, int id) {
    if (id == control::exitButton) host.close(4);
  };
  QtDialog dialog(res::mainDialog(), handler);
  const int result =
      runScripted(dialog, [&] { QTest::mouseClick(dialog.control(control::exitButton), Qt::LeftButton); });
  // The handler closes with 4 during the click; runScripted's later close(-2) must not replace
  // that result.
  EXPECT_EQ(result, 4);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(QtDialog, ClosedInItsStartItNeverOpens) {
  RecordingHandler handler;
  handler.init = [](DialogHost& host) { host.close(3); };
  QtDialog dialog(res::mainDialog(), handler);
  EXPECT_EQ(dialog.run(), 3);
  // close() called by the handler's own code is not a close request, so "init" is the only entry.
  EXPECT_EQ(handler.log, std::vector<std::string>{"init"});
}

TEST(QtDialog, EnterAndEscapeReachTheHandlerAsOneAndTwoAndDoNothingElse) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  runScripted(dialog, [&] {
    // With a push button focused Enter presses nothing; in an edit field neither.
    dialog.control(control::inputDataButton)->setFocus();
    // QTest delivers a key straight to the widget it is given, so the focused one is named, as
    // with a real keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    dialog.control(control::columnField)->setFocus();
    // The keypad's Enter is a key code of its own, apart from Key_Return, and must give the same
    // command.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    processEvents(10);
    EXPECT_TRUE(dialog.isVisible());
  });
  // Comparing the whole log also shows that the focused button was not pressed, since its command
  // would be an extra entry.
  EXPECT_EQ(handler.log, (std::vector<std::string>{"init", "command 1", "command 2", "command 1", "command 2"}));
}

TEST(QtDialog, AboutBoxClosesOnEnterAndNotOnEscape) {
  AboutBox about;
  QtDialog dialog(res::aboutBox(), about);
  bool openAfterEscape = false;
  // There is no fallback close as in runScripted: run() returns only if Return closes the box.
  QTimer::singleShot(0, &dialog, [&] {
    processEvents(10);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    processEvents(10);
    // Kept for later because the box is no longer visible once run() has returned.
    openAfterEscape = dialog.isVisible();
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_TRUE(openAfterEscape);
}

TEST(QtDialog, TheCloseBoxIsARequestToTheHandler) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  const int result = runScripted(dialog, [&] {
    // The dialog's own close() takes a result and hides QWidget's, so the base class is named.
    // QWidget::close() acts like the window's close box and returns whether the window agreed to
    // close.
    EXPECT_FALSE(dialog.QWidget::close());  // refused: the handler did not close
    EXPECT_TRUE(dialog.isVisible());
    handler.closeOnRequest = true;
    EXPECT_TRUE(dialog.QWidget::close());
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"init", "close request", "close request"}));
}

TEST(QtDialog, PostedCommandsRunAfterTheHandlerReturnsInTheOrderPosted) {
  RecordingHandler handler;
  handler.command = [&handler](DialogHost& host, int id) {
    // Commands 11, 12 and 13 come back through this same callback, so without this check each of
    // them would post and send again.
    if (id != control::inputFileButton) return;
    host.postCommand(13);
    host.postCommand(11);
    host.sendCommand(12);
    handler.log.push_back("end of 3");
  };
  QtDialog dialog(res::mainDialog(), handler);
  runScripted(dialog, [&] {
    QTest::mouseClick(dialog.control(control::inputFileButton), Qt::LeftButton);
    // Placed between the click and the event processing, this entry shows that posted commands
    // wait for the event loop and do not run as soon as the handler returns.
    handler.log.push_back("click returned");
    // The posted commands must be delivered before runScripted closes the dialog, because a closed
    // dialog drops them.
    processEvents(10);
  });
  EXPECT_EQ(handler.log, (std::vector<std::string>{"init", "command 3", "command 12", "end of 3", "click returned",
                                                   "command 13", "command 11"}));
}

TEST(QtDialog, NothingReachesTheHandlerAfterItClosed) {
  RecordingHandler handler;
  // Tries both ways past a close: a command already waiting when the dialog closes, and one sent
  // directly afterwards. Neither may be logged.
  handler.command = [](DialogHost& host, int id) {
    if (id != control::exitButton) return;
    host.postCommand(11);
    host.close(0);
    host.sendCommand(12);
  };
  QtDialog dialog(res::mainDialog(), handler);
  QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(dialog.control(control::exitButton), Qt::LeftButton); });
  EXPECT_EQ(dialog.run(), 0);
  // Gives the posted command a chance to arrive; without this the test could pass merely because
  // no event was processed.
  processEvents(20);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"init", "command 18"}));
}

TEST(QtDialog, OnePaintOfTheDialogIsOnePaintRequestAndControlRepaintsAreNone) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  runScripted(dialog, [&] {
    EXPECT_GE(handler.paints, 1);  // shown
    // Opening may cause more than one paint, so the later counts are taken relative to this one.
    const int shown = handler.paints;
    // repaint() paints before it returns, so the count can be checked without processing events.
    dialog.repaint();
    EXPECT_EQ(handler.paints, shown + 1);
    dialog.surface(control::plotBox).clear();
    dialog.control(control::inputDataButton)->repaint();
    dialog.control(control::columnList)->repaint();
    // Lets any repaint that was only scheduled, such as one after clear(), happen before the count
    // is checked again.
    processEvents(20);
    EXPECT_EQ(handler.paints, shown + 1);
    EXPECT_EQ(dialog.paintRequests(), handler.paints);
  });
}

TEST(QtDialog, IconByItsResourceNameInAnyCase) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  // An unknown name must leave the window without an icon.
  dialog.setIcon("NoSuchIcon");
  EXPECT_TRUE(dialog.windowIcon().isNull());
  dialog.setIcon("TaveloIcon");
  // QPixmap has no equality operator, so both are turned into images and compared by their pixels.
  EXPECT_EQ(dialog.windowIcon().pixmap(32).toImage(), taveloIconPixmap().toImage());
}

TEST(QtDialog, ControlsWithoutASurfaceDrawNowhere) {
  RecordingHandler handler;
  QtDialog dialog(res::mainDialog(), handler);
  // A control that cannot be drawn on still yields a usable reference, to a surface of width 0, so
  // callers need no null check.
  DrawingSurface& none = dialog.surface(control::columnField);
  EXPECT_EQ(none.size().width, 0);
  EXPECT_EQ(&dialog.surface(control::plotBox), dynamic_cast<PlotBox*>(dialog.control(control::plotBox)));
}

}  // namespace
}  // namespace tavelo::ui
