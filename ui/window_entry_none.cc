/*
 * Answers every window request with a message and exit status 1.
 */
#include "run/messages.h"
#include "ui/window_entry.h"

namespace tavelo {

int runWindow(Session&, MessageSink& messages, int, char**) {
  messages.show(messages::kNoWindowInThisBuild);
  return 1;
}

}  // namespace tavelo
