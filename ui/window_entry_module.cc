// The window of the Linux program with the window: run by its module, which is opened here.

#include "run/messages.h"
#include "ui/display_named.h"
#include "ui/window_entry.h"
#include "ui/window_module_loader.h"

namespace tavelo {

int runWindow(Session& session, MessageSink& messages, int argc, char** argv) {
  if (!ui::displayNamed()) {
    messages.show(messages::kNoDisplay);
    return 1;
  }
  const WindowModuleLoad& load = windowModule();
  if (load.module == nullptr) {
    messages.show(messages::noWindowModule(load.problem));
    return 1;
  }
  return load.module->runWindow(session, messages, argc, argv);
}

}  // namespace tavelo
