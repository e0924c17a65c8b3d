#pragma once

#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// The batch run over the session's fields: the field check (before any file is opened),
// the header scan, the load, the transform and the writing, stopping at the first
// failure with its messages; then the sample set is released. Returns the exit status:
// 0 on success, 1 when a step failed.
int runBatch(Session& session, MessageSink& messages);

}  // namespace tavelo
