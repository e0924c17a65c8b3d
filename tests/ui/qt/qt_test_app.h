#pragma once

// For the suites of the Qt window: one QApplication on the offscreen platform (no display
// needed), created before the first test, and a way to answer modal boxes, which block
// the test while they run.

#include <functional>
#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavelo::test {

// Lets the event loop run for `milliseconds`, or until nothing is left to do.
void processEvents(int milliseconds = 0);

// Confirms `file` (a full path, or a name in the dialog's folder) in an open file dialog,
// as typing it and pressing Open would.
void confirmFile(QFileDialog& dialog, const QString& file);

// Once a visible modal widget of type T is the active one, calls `step` with it, once.
// A box that never comes is a test failure after a few seconds.
template <class T>
void whenModal(std::function<void(T&)> step) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, step = std::move(step)] {
    T* widget = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (widget && widget->isVisible()) {
      timer->stop();
      timer->deleteLater();
      step(*widget);
    } else if (++*tries > 1000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the expected modal box did not appear";
    }
  });
  timer->start();
}

}  // namespace tavelo::test
