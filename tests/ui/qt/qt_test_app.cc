#include "tests/ui/qt/qt_test_app.h"

#include <cstdlib>

#include <QElapsedTimer>

namespace tavelo::test {
namespace {

class QtEnvironment final : public testing::Environment {
 public:
  void SetUp() override {
    // Never a real display: the suites must run where there is none.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application_ = new QApplication(argc_, argv_);
    QApplication::setApplicationName(QStringLiteral("Tavelo"));
  }
  void TearDown() override { delete application_; }

 private:
  int argc_ = 1;
  char name_[16] = "tavelo_qt_test";
  char* argv_[2] = {name_, nullptr};
  QApplication* application_ = nullptr;
};

[[maybe_unused]] testing::Environment* const kQtEnvironment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void processEvents(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (clock.elapsed() < milliseconds);
}

void confirmFile(QFileDialog& dialog, const QString& file) {
  dialog.selectFile(file);
  static_cast<QDialog&>(dialog).accept();  // the file dialog's own accept, which checks the name
}

}  // namespace tavelo::test
