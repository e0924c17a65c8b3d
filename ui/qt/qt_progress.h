#pragma once

// The small window a long step of a dialog shows beside it: the step's title, a bar that
// follows the step's progress and a Cancel button that cancels it. It is a window of its
// own, owned by the dialog (so the dialog's modality leaves it usable) and modeless, so
// the dialog keeps its template and goes on repainting.

#include <QWidget>

#include "base/step_progress.h"

class QProgressBar;
class QPushButton;

namespace tavelo::ui {

class QtProgressWindow final : public QWidget {
 public:
  QtProgressWindow(QWidget* owner, const QString& title, StepProgress& progress);

  // Shows the progress now: a bar up to 1000, or a busy bar while the total is unknown.
  void refresh();

  QProgressBar* bar() const { return bar_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  StepProgress& progress_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace tavelo::ui
