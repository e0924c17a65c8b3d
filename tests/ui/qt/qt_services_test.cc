// The Qt process services: message boxes, the file dialog and the wait cursor, which a
// box waiting for the user never shows.

#include "ui/qt/qt_services.h"

#include <array>
#include <string>

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/qt/qt_test_app.h"
#include "ui/about_box.h"
#include "ui/qt/qt_dialog.h"

namespace tavelo::ui {
namespace {

using test::processEvents;
using test::TempDir;
using test::whenModal;

// Each pair is a label and its pattern. Order matters: the tests expect the labels in this order,
// with the first one selected when the dialog opens.
constexpr std::array<FileFilter, 2> kFilters{{{"Data Files (*.dat)", "*.dat"}, {"All Files (*.*)", "*.*"}}};

// overrideCursor() is null when no override is set, so the pointer is tested before its shape is
// read.
bool waitCursorShown() {
  return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

TEST(QtServices, WaitCursorsNest) {
  QtServices services;
  EXPECT_FALSE(waitCursorShown());
  services.beginWait();
  services.beginWait();
  // Two begins are open here, so the first endWait() must leave the cursor in place and only the
  // second may remove it.
  EXPECT_TRUE(waitCursorShown());
  services.endWait();
  EXPECT_TRUE(waitCursorShown());
  services.endWait();
  EXPECT_FALSE(waitCursorShown());
  services.endWait();  // one too many: nothing to restore
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtServices, MessageBoxIsTextAndOneOkUnderTheApplicationsName) {
  QtServices services;
  bool seen = false;
  // The answer has to be armed before showMessage(), which blocks until the box closes;
  // whenModal's timer then fires inside the box's own event loop.
  whenModal<QMessageBox>([&](QMessageBox& box) {
    seen = true;
    EXPECT_EQ(box.windowTitle(), "Tavelo");
    // The tags and the ampersand must come through literally, which is why the format checked next
    // is plain text: a file name may hold such characters.
    EXPECT_EQ(box.text(), "Could not open <b>a&b</b>.dat.");
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.standardButton(box.buttons().front()), QMessageBox::Ok);
    EXPECT_TRUE(box.buttons().front()->icon().isNull());
    box.buttons().front()->click();
  });
  services.showMessage("Could not open <b>a&b</b>.dat.");
  // Without this flag, the checks inside the step would be skipped unnoticed if no box ever came
  // up.
  EXPECT_TRUE(seen);
}

TEST(QtServices, NoWaitCursorOverAMessageBoxAndItComesBackAfter) {
  QtServices services;
  services.beginWait();
  services.beginWait();
  // Starts at the failing value, so the test can pass only if the step ran and found no override
  // cursor.
  bool cursorOverBox = true;
  whenModal<QMessageBox>([&](QMessageBox& box) {
    cursorOverBox = QApplication::overrideCursor() != nullptr;
    box.button(QMessageBox::Ok)->click();
  });
  services.showMessage("Column error.");
  EXPECT_FALSE(cursorOverBox);
  EXPECT_TRUE(waitCursorShown());
  // Both levels must be back, not just a visible cursor: the two endWait() calls below then bring
  // the count from 2 to none.
  EXPECT_EQ(services.waitCursorsShown(), 2);
  services.endWait();
  services.endWait();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtServices, RunsADialogFromItsTemplateUntilItsHandlerClosesIt) {
  QtServices services;
  AboutBox about;
  whenModal<QtDialog>([](QtDialog& dialog) {
    EXPECT_EQ(dialog.dialogTemplate().id, 2);
    EXPECT_TRUE(dialog.isModal());
    // The command goes to the AboutBox handler, which ends the dialog; only then does runDialog()
    // return, here with 0.
    dialog.sendCommand(resources::control::ok);
  });
  EXPECT_EQ(services.runDialog(resources::aboutBox(), about), 0);
}

class FileChooser : public testing::Test {
 protected:
  // An owner window for the file dialog; it is never shown.
  class Owner final : public DialogHandler {
    bool onInit(DialogHost&) override { return true; }
    bool onCommand(DialogHost&, int) override { return false; }
    void onPaint(DialogHost&) override {}
    void onClose(DialogHost&) override {}
  };

  QString folder() const { return QString::fromStdString(dir.path().string()); }

  // Declaration order counts: owner is built on handler, so handler must come first, and it is
  // destroyed only after owner.
  TempDir dir;
  Owner handler;
  QtDialog owner{resources::mainDialog(), handler};
  QtServices services;
};

TEST_F(FileChooser, OffersTheFiltersInOrderAndStartsAtTheCurrentFile) {
  const std::string current = dir.write("current.dat", "1\r\n");
  const std::string other = dir.write("other.dat", "2\r\n");
  std::string path = current;
  whenModal<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Data Files (*.dat)", "All Files (*.*)"}));
    EXPECT_EQ(dialog.selectedNameFilter(), "Data Files (*.dat)");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.parentWidget(), &owner);
    EXPECT_EQ(dialog.directory().absolutePath(), folder());
    // The file in `path` is preselected, so confirming a different one shows that the result comes
    // from the dialog.
    EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(current)});
    test::confirmFile(dialog, QString::fromStdString(other));
  });
  // With true the dialog accepts only an existing file; the output test below passes false and
  // gets AnyFile.
  EXPECT_TRUE(services.chooseFile(owner, path, true, kFilters));
  EXPECT_EQ(path, other);
}

TEST_F(FileChooser, CancelLeavesThePath) {
  // This file is never written, and cancelling must still hand its path back unchanged.
  std::string path = dir.file("missing.dat");
  whenModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(services.chooseFile(owner, path, true, kFilters));
  EXPECT_EQ(path, dir.file("missing.dat"));
}

TEST_F(FileChooser, AnyNameForTheOutputFileAndTheFullPathBack) {
  std::string path;
  bool cursorOverDialog = true;
  services.beginWait();
  whenModal<QFileDialog>([&](QFileDialog& dialog) {
    cursorOverDialog = QApplication::overrideCursor() != nullptr;
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    // The path is empty, so the folder is set here; the bare name confirmed next resolves against
    // it, and chooseFile() must return the full path.
    dialog.setDirectory(folder());
    test::confirmFile(dialog, "new spectrum.txt");
  });
  EXPECT_TRUE(services.chooseFile(owner, path, false, kFilters));
  services.endWait();
  EXPECT_EQ(path, dir.file("new spectrum.txt"));
  EXPECT_FALSE(cursorOverDialog);
}

TEST_F(FileChooser, AllFilesListsNamesWithoutADotToo) {
  dir.write("samples", "1\r\n");
  std::string path = dir.write("a.dat", "1\r\n");
  QStringList dataFilter;
  QStringList allFilter;
  whenModal<QFileDialog>([&](QFileDialog& dialog) {
    // The model can be found as a child because the dialog is Qt's own widget rather than a native
    // one.
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    processEvents(10);
    dataFilter = model->nameFilters();
    dialog.selectNameFilter("All Files (*.*)");
    processEvents(10);
    allFilter = model->nameFilters();
    dialog.reject();
  });
  services.chooseFile(owner, path, true, kFilters);
  EXPECT_EQ(dataFilter, QStringList{"*.dat"});
  // Read as a wildcard, "*.*" requires a dot and would hide "samples", so the model must hold "*"
  // although the label still says "*.*".
  EXPECT_EQ(allFilter, QStringList{"*"});
}

}  // namespace
}  // namespace tavelo::ui
