#pragma once

#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// Runs the main window until it is closed, prefilled from the session's fields; returns
// the exit status: 0 when the window was closed, 1 when it could not be opened. A build
// without a window, a window module that cannot be opened (ui/window_module.h), or a
// session without a display, says so through `messages` (naming the batch run as the
// alternative) and returns 1. `argc` and `argv` are the toolkit's.
int runWindow(Session& session, MessageSink& messages, int argc, char** argv);

}  // namespace tavelo
