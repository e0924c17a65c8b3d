#pragma once

#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// The batch run with --accurate: the same field check, header scan and load as the
// batch run, then the accurate transform of the loaded samples and the legacy file
// layout written from it. Stops at the first failure with its message; returns the exit
// status, 0 on success and 1 when a step failed.
int runAccurateBatch(Session& session, MessageSink& messages);

}  // namespace tavelo
