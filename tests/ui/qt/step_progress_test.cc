// The main window while a long step runs and under a dark style: the event loop keeps
// running through Input Data and Compute PSD, the progress window appears, advances and
// cancels, a cancelled step leaves the window as it was; every text is legible under a
// dark palette.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QProxyStyle>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include <gtest/gtest.h>

#include "run/session.h"
#include "resources/dialog_templates.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/main_dialog.h"
#include "ui/qt/qt_dialog.h"
#include "ui/qt/qt_progress.h"
#include "ui/qt/qt_services.h"

namespace tavelo::ui {
namespace {

namespace control = resources::control;
using test::processEvents;
using test::sourceFile;
using test::TempDir;
using test::whenModal;

// Goes through the button's own click, so a disabled button ignores it. The handlers run before
// this returns, which is why the scripts below can read a step's result on the next line.
void click(QtDialog& dialog, int id) { qobject_cast<QPushButton*>(dialog.control(id))->click(); }

void type(QtDialog& dialog, int id, const std::string& text) {
  qobject_cast<QLineEdit*>(dialog.control(id))->setText(QString::fromStdString(text));
}

// Rows come back in list order, blank ones included, so an index into the result is the row number
// in the box.
std::vector<std::string> rows(QtDialog& dialog, int id) {
  std::vector<std::string> texts;
  const auto* list = qobject_cast<QListWidget*>(dialog.control(id));
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// A column of `lines` values, written fast: a ramp that repeats.
std::string writeLongFile(TempDir& dir, long lines) {
  const std::string path = dir.file("long.dat");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::string chunk;
  for (long i = 0; i < lines; ++i) {
    chunk += std::to_string(i % 1000);
    chunk += '\n';
    // Flushing whenever the buffer passes 1 MiB keeps both the number of writes and the memory
    // small; the remainder goes out after the loop.
    if (chunk.size() > (1 << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), file);
      chunk.clear();
    }
  }
  std::fwrite(chunk.data(), 1, chunk.size(), file);
  std::fclose(file);
  return path;
}

// What a timer and the progress window showed while the window ran a script.
struct Watch {
  std::vector<qint64> ticks;  // when the timer fired, in ms
  // One entry per tick on which a progress window existed, so a value repeats while the bar stands
  // still.
  std::vector<int> barValues;
  // Stays -1 if no progress window ever existed; the window counts from its creation, even while
  // it is still hidden.
  qint64 firstSeen = -1;  // when the progress window was first seen, in ms
};

// Runs the main window with `script`; a 10 ms timer records when it fires and what the
// progress window shows, and calls `onTick` with the dialog.
int runWatched(Session& session, Watch& watch, std::function<void(QtDialog&)> script,
               std::function<void(QtDialog&, qint64)> onTick = {}) {
  QtServices services;
  // Registered before the dialog opens, because runMainDialog blocks until it closes. The captured
  // references stay valid since that call returns before this function does.
  whenModal<QtDialog>([&](QtDialog& dialog) {
    processEvents(20);
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(10);
    // The timer can fire only when the window's thread gets back to its event loop, so the
    // distance between two recorded times shows how long that thread was blocked. During a step it
    // fires inside the script's click.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      watch.ticks.push_back(now);
      if (QtProgressWindow* window = dialog.progressWindow()) {
        if (watch.firstSeen < 0) watch.firstSeen = now;
        watch.barValues.push_back(window->bar()->value());
      }
      if (onTick) onTick(dialog, now);
    });
    timer.start();
    script(dialog);
    // Stopped before Exit, so that closing the dialog adds no ticks and onTick never sees a dialog
    // that is going away.
    timer.stop();
    click(dialog, control::exitButton);
  });
  return runMainDialog(session, services);
}

// Ticks at 10, 20, 95 and 105 ms give 75. Fewer than two ticks give 0, and time before the first
// or after the last is not counted.
qint64 longestGap(const std::vector<qint64>& ticks) {
  qint64 gap = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) gap = std::max(gap, ticks[i] - ticks[i - 1]);
  return gap;
}

#ifdef TAVELO_EXHAUSTIVE_TESTS
// The exhaustive and the ordinary sizes keep the same ratio of lines to block, 512 (2^24 / 2^15
// and 2^20 / 2^11), so a change to one constant should be matched in its partner.
constexpr long kLongLines = 1L << 24;
constexpr std::size_t kLongBlock = std::size_t{32} << 10;
#else
constexpr long kLongLines = 1L << 20;
constexpr std::size_t kLongBlock = std::size_t{2} << 10;
#endif

// A FIFO whose writer sends `head`, then holds the stream open until release(): a source
// as slow as the test wants.
class HeldFifo {
 public:
  HeldFifo(std::string path, std::string head) : path_(std::move(path)) {
    // The FIFO has to exist before the thread starts, as the writer opens it by path.
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    writer_ = std::thread([this, head = std::move(head)] {
      // Opening a FIFO for writing blocks until someone opens it for reading, hence the separate
      // thread: the test's own thread must stay free to run the window.
      const int fd = ::open(path_.c_str(), O_WRONLY);
      if (fd < 0) return;
      for (std::size_t at = 0; at < head.size();) {
        // A write may take only part of the data, and it blocks while the pipe is full, so the
        // loop goes on from the first byte not yet accepted.
        const ssize_t wrote = ::write(fd, head.data() + at, head.size() - at);
        if (wrote <= 0) break;
        at += static_cast<std::size_t>(wrote);
      }
      // While this waits, the descriptor stays open, so a reader that has drained the pipe blocks
      // instead of seeing the end of the file. Closing it afterwards delivers that end.
      std::unique_lock<std::mutex> lock(mutex_);
      // The flag is tested as well as the signal, so a release() that comes before this wait is
      // not lost.
      released_.wait(lock, [this] { return release_; });
      ::close(fd);
    });
  }
  ~HeldFifo() {
    // Must come before the join, or a writer waiting on the condition would never finish. It does
    // no harm if the test has already released.
    release();
    // A writer still waiting for its reader is let go by one that opens and leaves.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    writer_.join();
    if (fd >= 0) ::close(fd);
  }
  void release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex the writer waits with, and never reset: one release lasts for the life
    // of the object.
    release_ = true;
    released_.notify_all();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  // Started in the constructor's body, once the mutex, condition and flag it uses exist, and
  // joined in the destructor before they go.
  std::thread writer_;
};

// Enough for the header scan's first read (which runs on the window's thread) and less
// than a block of the load, which then waits for the rest.
constexpr int kHeldLines = 400'000;

// Values cycle from 0 to 16, which makes 41 bytes per 17 lines; 400,000 lines come to 964,703
// bytes.
std::string someLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i % 17) + "\n";
  return text;
}

TEST(StepProgress, TheEventLoopRunsThroughALongInputDataAndTheProgressAdvances) {
  TempDir dir;
  Session session;
  session.fields().frequency = 100.0f;
  session.fields().column = 1;
  LoadLimits limits;
  // Set before the dialog opens, so that the load started from the window already uses it.
  limits.readBlock = kLongBlock;  // many blocks, so the bar has steps to show
  session.setLoadLimits(limits);
  const std::string path = writeLongFile(dir, kLongLines);
  Watch watch;
  // The two "during" flags start at the value that fails the test, so a check that never ran
  // cannot pass for a disabled button.
  bool computeEnabled = false, inputDataUsableDuring = true, computeUsableDuring = true;
  runWatched(session, watch, [&](QtDialog& dialog) {
    // Without a delay the window appears even if the step is short, and the bar is sampled from
    // the start.
    dialog.setProgressDelay(std::chrono::milliseconds(0));
    type(dialog, control::inputPathField, path);
    // Has to be queued before the click, which does not return until the step has ended; the shot
    // then fires in the middle of the step.
    QTimer::singleShot(30, &dialog, [&] {
      inputDataUsableDuring = dialog.control(control::inputDataButton)->isEnabled();
      computeUsableDuring = dialog.control(control::computeButton)->isEnabled();
    });
    click(dialog, control::inputDataButton);
    computeEnabled = dialog.control(control::computeButton)->isEnabled();
    EXPECT_EQ(dialog.progressWindow(), nullptr);
  });
  EXPECT_EQ(session.state(), SessionState::dataLoaded);
  EXPECT_EQ(session.sampleSet().dataPoints, kLongLines);
  EXPECT_TRUE(computeEnabled);
  EXPECT_FALSE(inputDataUsableDuring);
  EXPECT_FALSE(computeUsableDuring);
  // An assertion rather than an expectation, because front() and back() below need a non-empty
  // vector.
  ASSERT_GE(watch.barValues.size(), 2u);
  EXPECT_LT(watch.barValues.front(), watch.barValues.back());
  // Equal neighbours are allowed, as several ticks may see the same value; only a bar that moves
  // back fails.
  EXPECT_TRUE(std::is_sorted(watch.barValues.begin(), watch.barValues.end()));
  // The limit is ten timer intervals, which leaves room for scheduling jitter but not for a step
  // run on the window's thread.
  EXPECT_LE(longestGap(watch.ticks), 100);
}

TEST(StepProgress, TheEventLoopRunsThroughALongComputePsdAndItsViewCopy) {
  TempDir dir;
  Session session;
  session.fields().frequency = 100.0f;
  session.fields().column = 1;
  const std::string path = writeLongFile(dir, kLongLines);
  Watch watch;
  bool cancelOffered = false, cancelHidden = false;
  runWatched(
      session, watch,
      [&](QtDialog& dialog) {
        dialog.setProgressDelay(std::chrono::milliseconds(0));
        type(dialog, control::inputPathField, path);
        click(dialog, control::inputDataButton);
        // Drops the ticks of the load, so the gap checked at the end belongs to Compute PSD alone.
        watch.ticks.clear();
        click(dialog, control::computeButton);
      },
      [&](QtDialog& dialog, qint64) {
        if (QtProgressWindow* window = dialog.progressWindow()) {
          if (window->cancelButton()->isVisible()) cancelOffered = true;
          // A button inside a hidden window also reports itself as not visible, so the window's
          // own visibility is checked first; otherwise a window still waiting to appear would
          // count as one without Cancel.
          if (window->isVisible() && !window->cancelButton()->isVisible()) cancelHidden = true;
        }
      });
  EXPECT_EQ(session.state(), SessionState::spectrumReady);
  EXPECT_TRUE(cancelOffered);  // the transform
  EXPECT_TRUE(cancelHidden);   // the view's copy of the spectrum taken
  EXPECT_LE(longestGap(watch.ticks), 100);
}

TEST(StepProgress, ComputePsdRunsOffTheWindowAndEndsAsInPlace) {
  TempDir dir;
  Session session;
  session.fields().inputPath = sourceFile("examples/bridge.dat");
  session.fields().column = 2;
  session.fields().frequency = 100.0f;
  session.fields().fieldCount = 4;
  Watch watch;
  std::vector<std::string> statistics;
  runWatched(session, watch, [&](QtDialog& dialog) {
    dialog.setProgressDelay(std::chrono::milliseconds(0));
    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    statistics = rows(dialog, control::statisticsList);
    type(dialog, control::outputPathField, dir.file("out.txt"));
    click(dialog, control::outputDataButton);
  });
  // Six statistics and one blank row; the assertion also protects the index below.
  ASSERT_EQ(statistics.size(), 7u);
  EXPECT_EQ(statistics[0], "Number of data points  = 1000");
  EXPECT_TRUE(test::readFile(dir.file("out.txt")).bytes ==
              test::readFile(sourceFile("tests/e2e/data/bridge-strain.expected")).bytes);
}

TEST(StepProgress, TheProgressWindowShowsAfterHalfASecondAndCancelLeavesTheEarlierSession) {
  TempDir dir;
  // Declared after the directory, so it is destroyed first: its destructor still opens the path
  // inside that directory.
  HeldFifo fifo(dir.file("slow.dat"), someLines(kHeldLines));
  Session session;
  session.fields().inputPath = sourceFile("examples/bridge.dat");
  session.fields().column = 2;
  session.fields().frequency = 100.0f;
  session.fields().fieldCount = 4;
  Watch watch;
  std::vector<std::string> statisticsBefore, statisticsAfter;
  bool outputEnabled = false, cancelPressed = false;
  QElapsedTimer held;
  qint64 shownAfter = -1;
  runWatched(
      session, watch,
      [&](QtDialog& dialog) {
        // A complete run on the example comes first; its data and spectrum are what the cancelled
        // load must leave alone. The progress delay is not changed here, since the default is
        // under test.
        click(dialog, control::inputDataButton);
        click(dialog, control::computeButton);
        statisticsBefore = rows(dialog, control::statisticsList);
        type(dialog, control::inputPathField, fifo.path());
        // Differs from the loaded column 2 on purpose: after the cancel the session must still
        // report 2, although the field says 1.
        type(dialog, control::columnField, "1");
        held.start();
        click(dialog, control::inputDataButton);  // held until the Cancel below
        statisticsAfter = rows(dialog, control::statisticsList);
        outputEnabled = dialog.control(control::outputDataButton)->isEnabled();
        type(dialog, control::outputPathField, dir.file("out.txt"));
        click(dialog, control::outputDataButton);
      },
      [&](QtDialog& dialog, qint64) {
        QtProgressWindow* window = dialog.progressWindow();
        // Existing is not enough, the window must be on screen, since the time measured is when a
        // user could see it. cancelPressed keeps later ticks from pressing twice.
        if (window == nullptr || cancelPressed || !window->isVisible()) return;
        shownAfter = held.elapsed();
        cancelPressed = true;
        // Cancel goes before release(). The other way round, the load would see the end of the
        // file and could finish as a normal one.
        window->cancelButton()->click();
        fifo.release();
      });
  EXPECT_TRUE(cancelPressed);
  EXPECT_GE(shownAfter, 500);
  EXPECT_LT(shownAfter, 1500);
  EXPECT_EQ(session.state(), SessionState::spectrumReady);
  // The example's own count, not the 400,000 lines of the cancelled source.
  EXPECT_EQ(session.sampleSet().dataPoints, 1000);
  EXPECT_EQ(session.loaded().column, 2);
  EXPECT_TRUE(outputEnabled);
  EXPECT_EQ(statisticsAfter, statisticsBefore);
  EXPECT_TRUE(test::readFile(dir.file("out.txt")).bytes ==
              test::readFile(sourceFile("tests/e2e/data/bridge-strain.expected")).bytes);
  EXPECT_LE(longestGap(watch.ticks), 100);
}

TEST(StepProgress, ClosingDuringAStepCancelsItAndCloses) {
  TempDir dir;
  HeldFifo fifo(dir.file("slow.dat"), someLines(kHeldLines));
  Session session;
  session.fields().inputPath = fifo.path();
  session.fields().column = 1;
  session.fields().frequency = 100.0f;
  QtServices services;
  bool openDuringStep = false;
  // Does not use runWatched, which clicks Exit at the end; here the close alone has to end
  // runMainDialog.
  whenModal<QtDialog>([&](QtDialog& dialog) {
    QTimer::singleShot(100, &dialog, [&] {
      openDuringStep = dialog.isVisible();
      // The qualified call takes the route of the base class even if QtDialog has a close of its
      // own. The FIFO is released only afterwards, so the step ends with the close already
      // requested.
      dialog.QDialog::close();  // the close box
      fifo.release();
    });
    click(dialog, control::inputDataButton);
  });
  EXPECT_EQ(runMainDialog(session, services), 0);
  EXPECT_TRUE(openDuringStep);
  EXPECT_EQ(session.state(), SessionState::noData);
}

// ------------------------------------------------------------------ a dark style

double luminance(QColor colour) {
  // The relative luminance of WCAG: each sRGB channel is made linear, then weighted. The weights
  // add up to 1, so black gives 0 and white 1.
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours, 1 to 21.
double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. White on black
  // is 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Normal text reaches a contrast of about 11 on Window and 13 on Base, while black text left over
// from a light style gets about 1.5 or less and is caught by the 4.5 limit.
QPalette darkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(60, 60, 64));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  // A colour set without a group applies to all groups, so the disabled ones must come after the
  // general ones. They stay below 4.5 on Window and Base, so disabled text would be reported.
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
  return dark;
}

// The most contrasting colour in `rect` of `image` against `background`.
double bestContrast(const QImage& image, QRect rect, QColor background) {
  // 1 is the lowest possible contrast. A rectangle wholly outside the image leaves it there, so
  // such text counts as not legible.
  double best = 1.0;
  rect &= image.rect();
  // QRect's bottom and right are the last pixels inside, hence the inclusive bounds. Taking the
  // maximum finds the core of a stroke and ignores its paler smoothed edges.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      best = std::max(best, contrast(image.pixelColor(x, y), background));
  return best;
}

// A style whose list rows are roomier than a line, as desktop styles make them.
class RoomyRows final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // Only item view rows grow; a list sized for plain text lines would then push its last rows
    // out of the box, which the test below detects.
    if (type == CT_ItemViewItem) result.rheight() += 6;
    return result;
  }
};

QStyle* makeStyle(const std::string& name) {
  // The proxy takes ownership of the style it wraps. An unknown name makes the factory return
  // null, which the test checks.
  if (name == "roomy Fusion") return new RoomyRows(QStyleFactory::create(QStringLiteral("Fusion")));
  return QStyleFactory::create(QString::fromStdString(name));
}

class DarkStyle : public testing::TestWithParam<const char*> {};

TEST_P(DarkStyle, EveryStatisticIsInsideItsBoxAndContrastsWithIt) {
  // The palette belongs to the whole application, so it is saved here and put back at the end for
  // the tests that follow.
  const QPalette before = QApplication::palette();
  QApplication::setPalette(darkPalette());
  Session session;
  session.fields().inputPath = sourceFile("examples/bridge.dat");
  session.fields().column = 2;
  session.fields().frequency = 100.0f;
  session.fields().fieldCount = 4;
  QtServices services;
  std::vector<std::string> problems;
  int rowsChecked = 0;
  whenModal<QtDialog>([&](QtDialog& dialog) {
    QStyle* style = makeStyle(GetParam());
    ASSERT_NE(style, nullptr);
    // setStyle does not take ownership; the parent makes the dialog delete the style.
    style->setParent(&dialog);
    dialog.setStyle(style);
    // A style set on a widget does not reach its children, so each one gets it explicitly.
    for (QWidget* child : dialog.findChildren<QWidget*>()) child->setStyle(style);
    processEvents(20);
    click(dialog, control::inputDataButton);
    click(dialog, control::computeButton);
    processEvents(20);
    auto* list = qobject_cast<QListWidget*>(dialog.control(control::statisticsList));
    // Grabbed from the viewport, not the list, because visualItemRect uses viewport coordinates
    // and the rows then match the image.
    const QImage image = list->viewport()->grab().toImage();
    const QColor background = list->viewport()->palette().color(QPalette::Base);
    for (int i = 0; i < list->count(); ++i) {
      const QRect row = list->visualItemRect(list->item(i));
      const std::string name = list->item(i)->text().toStdString();
      if (name.empty()) continue;  // the blank row between the counts and the values
      // The whole row must fit, so one that is merely cut off at the bottom is reported too.
      if (!list->viewport()->rect().contains(row)) problems.push_back("outside its box: " + name);
      // 4.5 is the WCAG minimum for text of normal size.
      if (bestContrast(image, row, background) < 4.5) problems.push_back("not legible: " + name);
      ++rowsChecked;
    }
    // The dialog's own texts: labels on the window, fields and lists on their base.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      const QImage shot = label->grab().toImage();
      if (bestContrast(shot, shot.rect(), dialog.palette().color(QPalette::Window)) < 4.5)
        problems.push_back("label not legible: " + label->text().toStdString());
    }
    click(dialog, control::exitButton);
  });
  runMainDialog(session, services);
  QApplication::setPalette(before);
  // Seven rows less the blank one. Without this count an empty list would pass with no problems
  // found.
  EXPECT_EQ(rowsChecked, 6);
  // Compared with an empty vector instead of testing empty(), so a failure prints every problem
  // collected.
  EXPECT_EQ(problems, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Styles, DarkStyle, testing::Values("Fusion", "Windows", "roomy Fusion"));

}  // namespace
}  // namespace tavelo::ui
