#include "ui/qt/qt_dialog.h"

#include <chrono>
#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QValidator>
#include <qdrawutil.h>

#include "ui/qt/plot_box.h"
#include "ui/qt/qt_progress.h"
#include "ui/qt/spectrum_view.h"
#include "ui/qt/window_icon.h"

namespace tavelo::ui {
namespace {

namespace res = resources;

// The bar of a step's progress window follows the step this often.
constexpr std::chrono::milliseconds kProgressRefresh{50};

// The modal frame of a dialog without a title bar, drawn by the dialog itself.
constexpr int kModalFrame = 3;

// What surface() gives for a control that has none: it draws nowhere.
class NoSurface final : public DrawingSurface {
 public:
  SurfaceSize size() const override { return {}; }
  void clear() override {}
  Colour setPen(Colour colour) override {
    const Colour earlier = pen_;
    pen_ = colour;
    return earlier;
  }
  void moveTo(int, int) override {}
  void lineTo(int, int) override {}

 private:
  Colour pen_{};
};

NoSurface& noSurface() {
  static NoSurface surface;
  return surface;
}

bool hasTitleBar(const res::DialogTemplate& dialog) { return dialog.styles & res::kTitleBar; }

int frameWidth(const res::DialogTemplate& dialog) {
  return !hasTitleBar(dialog) && (dialog.styles & res::kModalFrame) ? kModalFrame : 0;
}

Qt::WindowFlags flagsOf(const res::DialogTemplate& dialog) {
  if (!hasTitleBar(dialog)) return Qt::Dialog | Qt::FramelessWindowHint;
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (dialog.styles & res::kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (dialog.styles & res::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// The platform's text encoding for what the logic holds as bytes.
QString toQt(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }
std::string fromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Keeps what the user edits within `limit` bytes of the logic's text, which may hold more
// bytes than characters: what goes beyond is taken off before the cursor, so typing stops
// at the limit and a paste is cut to it.
class ByteLimit final : public QValidator {
 public:
  ByteLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}

  State validate(QString& input, int& position) const override {
    while (fromQt(input).size() > static_cast<std::size_t>(limit_) && position > 0) {
      const int width = position >= 2 && input[position - 1].isLowSurrogate() ? 2 : 1;
      input.remove(position - width, width);
      position -= width;
    }
    return fromQt(input).size() <= static_cast<std::size_t>(limit_) ? Acceptable : Invalid;
  }

 private:
  int limit_;
};

// Rows one line of the list's font high, whatever the style would pad them to: the
// template sizes a list for so many lines, and a style's roomier rows would push the last
// ones out of a list that does not scroll.
class LineHighRows final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(option.fontMetrics.height());
    return size;
  }
};

bool sameName(std::string_view a, std::string_view b) {
  return QString::compare(toQt(a), toQt(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

QtDialog::QtDialog(const res::DialogTemplate& dialog, DialogHandler& handler)
    : QDialog(nullptr, flagsOf(dialog)), template_(dialog), handler_(handler) {
  setFont(dialogFont());
  units_ = baseUnits(font());
  build();
}

void QtDialog::build() {
  setObjectName(QStringLiteral("dialog%1").arg(template_.id));
  setWindowTitle(toQt(template_.caption));
  setModal(true);
  const int frame = frameWidth(template_);
  setFixedSize(pixelsAcross(template_.width, units_) + 2 * frame, pixelsDown(template_.height, units_) + 2 * frame);
  move(pixelsAcross(template_.x, units_), pixelsDown(template_.y, units_));
  for (const res::Control& control : template_.controls) {
    QWidget* widget = makeControl(control);
    widget->setGeometry(controlRect(control, units_).translated(frame, frame));
    widgets_.push_back(widget);
    if (control.id != res::kNoId) controls_[control.id] = widget;
    if (!firstTabStop_ && (control.styles & res::kTabStop)) firstTabStop_ = widget;
  }
}

QWidget* QtDialog::makeControl(const res::Control& control) {
  const bool tabStop = control.styles & res::kTabStop;
  const Qt::FocusPolicy focus = tabStop ? Qt::StrongFocus : Qt::ClickFocus;
  const int id = control.id;
  switch (control.kind) {
    case res::ControlKind::pushButton: {
      auto* button = new QPushButton(toQt(control.caption), this);
      // No push button is a default button: Enter goes to the dialog as command 1.
      button->setAutoDefault(false);
      button->setDefault(false);
      button->setFocusPolicy(focus);
      connect(button, &QPushButton::clicked, this, [this, id] { deliver(id); });
      return button;
    }
    case res::ControlKind::label: {
      auto* label = new QLabel(toQt(control.caption), this);
      label->setTextFormat(Qt::PlainText);
      Qt::Alignment across = Qt::AlignLeft;
      if (control.styles & res::kAlignRight) across = Qt::AlignRight;
      if (control.styles & res::kAlignCentre) across = Qt::AlignHCenter;
      label->setAlignment(across | Qt::AlignTop);
      return label;
    }
    case res::ControlKind::listBox: {
      auto* list = new QListWidget(this);
      list->setSortingEnabled(false);
      list->setUniformItemSizes(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setItemDelegate(new LineHighRows(list));
      list->setVerticalScrollBarPolicy((control.styles & res::kVerticalScroll) ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
      if (!(control.styles & res::kBorder)) list->setFrameShape(QFrame::NoFrame);
      list->setFocusPolicy(focus);
      return list;
    }
    case res::ControlKind::editField: {
      // A read-only field that the logic draws on: the plot box, which never holds text.
      if (control.styles & res::kReadOnly) {
        auto* box = new PlotBox(controlRect(control, units_), this);
        box->onDoubleClick([this] { openSpectrumView(); });
        box->setToolTip(QStringLiteral("Double-click or press %1 to open the spectrum view")
                            .arg(QString::fromLatin1(kSpectrumViewShortcut)));
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(kSpectrumViewShortcut)), this);
        connect(shortcut, &QShortcut::activated, this, [this] { openSpectrumView(); });
        return box;
      }
      auto* edit = new QLineEdit(this);
      edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      edit->setFrame(control.styles & res::kBorder);
      edit->setFocusPolicy(focus);
      return edit;
    }
    case res::ControlKind::icon: {
      auto* icon = new QLabel(this);
      if (sameName(control.caption, res::kIconName)) icon->setPixmap(taveloIconPixmap());
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return icon;
    }
  }
  return new QWidget(this);
}

int QtDialog::run() {
  const bool focusFirst = handler_.onInit(*this);
  if (closed_) return result_;
  if (focusFirst && firstTabStop_) firstTabStop_->setFocus(Qt::OtherFocusReason);
  exec();
  return result_;
}

QWidget* QtDialog::control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

std::string QtDialog::text(int id) const {
  const QWidget* widget = control(id);
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
    const auto set = setTexts_.find(id);
    if (set != setTexts_.end() && set->second.shown == edit->text()) return set->second.bytes;
    return fromQt(edit->text());
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return fromQt(label->text());
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return fromQt(button->text());
  return {};
}

void QtDialog::setText(int id, std::string_view text) {
  QWidget* widget = control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const QString shown = toQt(text);
    // A text the logic sets is not the user's: the limit lets it through as it is.
    const QValidator* limit = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(shown);
    edit->setValidator(limit);
    setTexts_[id] = {std::string(text), shown};
    // The beginning of the text shows, as in a field that does not scroll by itself.
    edit->setCursorPosition(0);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(toQt(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(toQt(text));
  }
}

void QtDialog::setTextLimit(int id, int limit) {
  auto* edit = qobject_cast<QLineEdit*>(control(id));
  if (!edit || limit < 0) return;
  // The validator counts bytes: a length limit would count UTF-16 units.
  edit->setValidator(new ByteLimit(limit, edit));
}

void QtDialog::setEnabled(int id, bool enabled) {
  if (QWidget* widget = control(id)) widget->setEnabled(enabled);
}

void QtDialog::resetList(int id) {
  if (auto* list = qobject_cast<QListWidget*>(control(id))) list->clear();
}

void QtDialog::insertRow(int id, int position, std::string_view row) {
  auto* list = qobject_cast<QListWidget*>(control(id));
  if (!list || position < 0 || position > list->count()) return;
  list->insertItem(position, toQt(row));
}

void QtDialog::sendCommand(int id) { deliver(id); }

void QtDialog::postCommand(int id) {
  // Queued behind whatever the event loop holds; dropped with the dialog.
  QMetaObject::invokeMethod(
      this, [this, id] { deliver(id); }, Qt::QueuedConnection);
}

void QtDialog::close(int result) {
  if (closed_) return;
  closed_ = true;
  result_ = result;
  done(result);
}

void QtDialog::setIcon(std::string_view name) {
  if (sameName(name, res::kIconName)) setWindowIcon(QIcon(taveloIconPixmap()));
}

DrawingSurface& QtDialog::surface(int id) {
  if (auto* box = dynamic_cast<PlotBox*>(control(id))) return *box;
  return noSurface();
}

void QtDialog::spectrumComputed(const std::function<SpectrumViewData()>& make) {
  spectrum_ = std::make_shared<const SpectrumViewData>(make());
  if (view_ != nullptr) view_->setSpectrum(spectrum_);
}

bool QtDialog::runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) {
  QEventLoop loop;
  const bool started =
      steps_.start(work, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
  if (!started) {
    // No thread to be had: the work runs here, the window still until it ends.
    work();
    return !progress.cancelled();
  }
  std::unique_ptr<QtProgressWindow> window;
  QTimer refresh;
  refresh.setInterval(kProgressRefresh);
  connect(&refresh, &QTimer::timeout, this, [&window] {
    if (window) window->refresh();
  });
  QTimer delay;
  delay.setSingleShot(true);
  delay.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire a twentieth early
  delay.setInterval(progressDelay_);
  connect(&delay, &QTimer::timeout, this, [&] {
    window =
        std::make_unique<QtProgressWindow>(this, QString::fromUtf8(title.data(), qsizetype(title.size())), progress);
    window->setWindowIcon(windowIcon());
    progress_ = window.get();
    // The wait cursor would hide that Cancel can be pressed.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    window->show();
    refresh.start();
  });
  delay.start();
  loop.exec();
  steps_.wait();
  if (window) QApplication::restoreOverrideCursor();
  progress_ = nullptr;
  return !progress.cancelled();
}

void QtDialog::openSpectrumView() {
  if (view_ == nullptr) {
    view_ = new SpectrumView(this);
    view_->setWindowIcon(windowIcon());
    view_->setSpectrum(spectrum_);
  }
  view_->show();
  view_->raise();
  view_->activateWindow();
}

void QtDialog::deliver(int id) {
  if (closed_) return;
  handler_.onCommand(*this, id);
}

void QtDialog::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    deliver(res::control::ok);
  } else if (plain && event->key() == Qt::Key_Escape) {
    deliver(2);
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void QtDialog::closeEvent(QCloseEvent* event) {
  if (!closed_) handler_.onClose(*this);
  // The window goes only when the handler closed it.
  if (closed_) {
    event->accept();
  } else {
    event->ignore();
  }
}

void QtDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (frameWidth(template_) > 0) {
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
  }
  if (closed_) return;
  // Only a paint of the dialog's own area is a paint request: the area under a control
  // that repaints itself (a button, the plot box) is not, or the preview would feed itself.
  QRegion own = event->region();
  for (const QWidget* child : widgets_) {
    if (child->isVisible()) own -= child->geometry();
  }
  if (own.isEmpty()) return;
  ++paintRequests_;
  handler_.onPaint(*this);
}

}  // namespace tavelo::ui
