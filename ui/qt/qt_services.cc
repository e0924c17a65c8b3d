#include "ui/qt/qt_services.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "ui/qt/qt_dialog.h"

namespace tavelo::ui {

// While the user has to answer a box, the wait cursors are off the screen.
class UserTurn {
 public:
  explicit UserTurn(QtServices& services) : services_(services), hidden_(services.shown_) {
    for (int i = 0; i < hidden_; ++i) QApplication::restoreOverrideCursor();
    services_.shown_ = 0;
  }
  ~UserTurn() {
    for (int i = 0; i < hidden_; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
    services_.shown_ += hidden_;
  }
  UserTurn(const UserTurn&) = delete;
  UserTurn& operator=(const UserTurn&) = delete;

 private:
  QtServices& services_;
  int hidden_;
};

namespace {

QString toQt(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

// Qt takes a filter's patterns from the parentheses that end its label.
QString filterText(const FileFilter& filter) {
  const QString label = toQt(filter.label);
  const QString pattern = toQt(filter.pattern);
  if (label.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))) return label;
  return label + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// "*.*" means every file, but Qt's matching wants a dot in the name: when such a filter
// is chosen, the listing is widened to every name once the dialog has applied the filter.
void widenAllFilesFilter(QFileDialog& dialog, std::span<const FileFilter> filters) {
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!combo || !model) return;
  std::vector<bool> everything;
  for (const FileFilter& filter : filters) everything.push_back(filter.pattern == "*.*");
  const auto widen = [combo, model, everything] {
    const int index = combo->currentIndex();
    if (index >= 0 && index < static_cast<int>(everything.size()) && everything[static_cast<std::size_t>(index)])
      model->setNameFilters({QStringLiteral("*")});
  };
  QObject::connect(combo, &QComboBox::currentIndexChanged, model, widen, Qt::QueuedConnection);
  QObject::connect(combo, &QComboBox::activated, model, widen, Qt::QueuedConnection);
}

}  // namespace

int QtServices::runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) {
  UserTurn turn(*this);
  QtDialog window(dialog, handler);
  return window.run();
}

void QtServices::showMessage(std::string_view text) {
  UserTurn turn(*this);
  // No owner and no caption of its own: the application's name is the platform default.
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), toQt(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // Some styles decorate the button too; the box is text and OK alone.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.exec();
}

bool QtServices::chooseFile(DialogHost& owner, std::string& path, bool mustExist, std::span<const FileFilter> filters) {
  UserTurn turn(*this);
  QFileDialog dialog(dynamic_cast<QtDialog*>(&owner));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  QStringList names;
  for (const FileFilter& filter : filters) names << filterText(filter);
  dialog.setNameFilters(names);
  widenAllFilesFilter(dialog, filters);
  if (!names.isEmpty()) dialog.selectNameFilter(names.front());
  if (!path.empty()) {
    const QFileInfo current(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    dialog.setDirectory(current.absolutePath());
    dialog.selectFile(current.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  path = QFile::encodeName(QFileInfo(chosen.front()).absoluteFilePath()).toStdString();
  return true;
}

void QtServices::beginWait() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ++shown_;
}

void QtServices::endWait() {
  // An end without its beginning leaves the cursor alone.
  if (shown_ == 0) return;
  --shown_;
  QApplication::restoreOverrideCursor();
}

}  // namespace tavelo::ui
