/*
 * Shows a step's progress in a small window that keeps only a reference to the StepProgress, which
 * must therefore outlive it; the bar moves only when refresh() is called, while Cancel acts on the
 * step directly.
 */
#include "ui/qt/qt_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelo::ui {

namespace {
constexpr int kBarSteps = 1000;
}  // namespace

QtProgressWindow::QtProgressWindow(QWidget* owner, const QString& title, StepProgress& progress)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), progress_(progress) {
  setObjectName(QStringLiteral("stepProgress"));
  setWindowTitle(title);
  setWindowModality(Qt::NonModal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(title + QStringLiteral("..."), this);
  bar_ = new QProgressBar(this);
  bar_->setMinimumWidth(240);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  // Read once, at construction.
  cancel_->setVisible(progress.cancellable());
  layout->addWidget(label);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    progress_.cancel();
    // Pressed once is enough: the step stops at its next look.
    cancel_->setEnabled(false);
  });
  refresh();
}

void QtProgressWindow::refresh() {
  const double fraction = progress_.fraction();
  if (fraction < 0.0) {
    bar_->setRange(0, 0);  // busy, without a measure
    return;
  }
  // Set on each measured call, because an earlier busy call may have left the range at 0 to 0.
  bar_->setRange(0, kBarSteps);
  // The cast drops the remainder: 0.4567 gives 456, and 1000 needs a full 1.0.
  bar_->setValue(static_cast<int>(fraction * kBarSteps));
}

}  // namespace tavelo::ui
