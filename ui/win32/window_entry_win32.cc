// The window on Windows: the main dialog over the Win32 backend.

#include <windows.h>

#include "ui/main_dialog.h"
#include "ui/win32/win32_services.h"
#include "ui/window_entry.h"

namespace tavelo {

int runWindow(Session& session, MessageSink&, int, char**) {
  ui::Win32Services services(::GetModuleHandleA(nullptr));
  return ui::runMainDialog(session, services) < 0 ? 1 : 0;
}

}  // namespace tavelo
