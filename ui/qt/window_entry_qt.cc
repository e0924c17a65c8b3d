// The window with Qt: the main dialog over the Qt backend, when there is a display.

#include <cstdlib>
#include <string_view>

#include <QApplication>
#include <QtGlobal>

#include "run/messages.h"
#include "ui/display_named.h"
#include "ui/main_dialog.h"
#include "ui/qt/qt_entry_points.h"
#include "ui/qt/qt_services.h"

namespace tavelo::ui {
namespace {

MessageSink* startupMessages = nullptr;

// While the application starts, a display that is named but does not answer makes Qt
// end the process with a fatal message of its own; say it in Tavelo's one line instead.
// Qt's warnings about the failed connection are dropped so that one line is all there is.
void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type != QtFatalMsg) return;
  if (startupMessages != nullptr) startupMessages->show(messages::kNoDisplay);
  std::_Exit(1);
}

}  // namespace

int runQtWindow(Session& session, MessageSink& messages, int argc, char** argv) {
  if (!displayNamed()) {
    messages.show(messages::kNoDisplay);
    return 1;
  }
  startupMessages = &messages;
  const QtMessageHandler previousHandler = qInstallMessageHandler(startupMessageHandler);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);
  startupMessages = nullptr;
  // The caption of every message box.
  QApplication::setApplicationName(QStringLiteral("Tavelo"));
  QtServices services;
  return runMainDialog(session, services) < 0 ? 1 : 0;
}

}  // namespace tavelo::ui
