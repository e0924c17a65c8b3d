#pragma once

#include "app/message_sink.h"
#include "app/run_settings.h"

namespace tavelo {

// Runs the main window until it is closed, prefilled from `settings`; returns the exit
// status. A build without a window, or a session without a display, says so through
// `messages` (naming the batch run as the alternative) and returns 1.
int runWindow(RunSettings& settings, MessageSink& messages, int argc, char** argv);

}  // namespace tavelo
