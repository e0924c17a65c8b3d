// The window with Qt: the main dialog over the Qt backend, when there is a display.

#include <cstdlib>
#include <string_view>

#include <QApplication>

#include "app/window_entry.h"
#include "ui/main_dialog.h"
#include "ui/qt/qt_services.h"

namespace tavelo {
namespace {

bool hasValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt ends the process when it finds no display, so look before it does. A platform named
// explicitly (offscreen, for example) needs no display.
bool displayAvailable() {
  return hasValue("QT_QPA_PLATFORM") || hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY");
}

}  // namespace

int runWindow(RunSettings& settings, MessageSink& messages, int argc, char** argv) {
  if (!displayAvailable()) {
    messages.show(
        "No display is available for the window; run a batch run instead: "
        "tavelo INPUT OUTPUT COLUMN FREQUENCY X.");
    return 1;
  }
  QApplication application(argc, argv);
  // The caption of every message box.
  QApplication::setApplicationName(QStringLiteral("Tavelo"));
  ui::QtServices services;
  ui::runMainDialog(settings, services);
  return 0;
}

}  // namespace tavelo
