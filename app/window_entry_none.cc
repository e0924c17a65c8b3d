#include "app/window_entry.h"

namespace tavelo {

int runWindow(RunSettings&, MessageSink& messages, int, char**) {
  messages.show(
      "The window is not available in this build; run a batch run instead: "
      "tavelo INPUT OUTPUT COLUMN FREQUENCY X.");
  return 1;
}

}  // namespace tavelo
