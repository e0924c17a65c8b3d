#pragma once

#include "app/message_sink.h"
#include "app/run_settings.h"

namespace tavelo {

// The batch run: load column `column` of inputPath, transform it, write the spectrum to
// outputPath. Stops at the first failure after its one message (and any message the
// loader showed first). Returns the exit status: 0 on success, 1 on failure.
int runBatch(RunSettings& settings, MessageSink& messages);

}  // namespace tavelo
