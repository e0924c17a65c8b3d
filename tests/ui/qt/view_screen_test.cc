// The spectrum view opens within the screen's available area, at the screen's own scale
// and at twice it: each case its own offscreen screen of a given size and its own
// application (so each runs as a process of its own).

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "ui/qt/spectrum_view.h"

namespace tavelo::ui {
namespace {

void processEvents(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (clock.elapsed() < milliseconds);
}

// Opens the view on an offscreen screen of width x height device pixels, with window
// frames, at `scale`; checks that its frame is inside the available area and gives the
// size it opened at.
void openFitted(int width, int height, const char* scale, QSize& opened) {
  const test::TempDir dir;
  const std::string config =
      dir.write("screen.json",
                "{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, "
                "\"width\": " +
                    std::to_string(width) + ", \"height\": " + std::to_string(height) +
                    ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  setenv("QT_SCALE_FACTOR", scale, 1);
  int argc = 1;
  char name[] = "tavelo_view_screen_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const double factor = std::atof(scale);
  // The screen is the one asked for, in the scaled pixels the window is laid out in.
  ASSERT_EQ(screen->geometry().width(), static_cast<int>(width / factor));
  ASSERT_EQ(screen->geometry().height(), static_cast<int>(height / factor));
  const QRect room = screen->availableGeometry();

  SpectrumView view(nullptr);
  view.show();
  processEvents(50);
  ASSERT_TRUE(view.isVisible());
  EXPECT_TRUE(room.contains(view.frameGeometry()))
      << "frame " << view.frameGeometry().x() << "," << view.frameGeometry().y() << " " << view.frameGeometry().width()
      << "x" << view.frameGeometry().height() << " in " << room.width() << "x" << room.height();
  // The plot keeps a usable share of it.
  EXPECT_GE(view.plotWidget()->width(), room.width() / 2);
  EXPECT_GE(view.plotWidget()->height(), room.height() / 3);
  opened = view.size();
}

TEST(SpectrumViewScreen, FitsASmallScreenAtScaleTwo) {
  QSize opened;
  openFitted(1600, 1000, "2", opened);
  EXPECT_LT(opened.width(), 1200);  // 800 scaled pixels wide
}

TEST(SpectrumViewScreen, FitsAScreenSmallerThanItsOwnSize) {
  QSize opened;
  openFitted(1024, 600, "1", opened);
  EXPECT_LT(opened.height(), 600);
}

TEST(SpectrumViewScreen, KeepsItsOwnSizeWhereThereIsRoom) {
  QSize opened;
  openFitted(1920, 1080, "1", opened);
  EXPECT_EQ(opened, QSize(1200, 660));
}

}  // namespace
}  // namespace tavelo::ui
