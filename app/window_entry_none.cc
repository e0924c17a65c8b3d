/*
 * Reports through the message sink that there is no window, then fails.
 */
#include "app/messages.h"
#include "app/window_entry.h"

namespace tavelo {

int runWindow(RunSettings&, MessageSink& messages, int, char**) {
  messages.show(messages::kNoWindowInThisBuild);
  return 1;
}

}  // namespace tavelo
