#pragma once

#include "run/analysis_run.h"
#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// The run without options over the session's fields, as the run's chain of steps
// (run/analysis_run.h) with the legacy rules: the field check (before any file is
// opened), the header scan, the load, the transform and the writing, stopping at the
// first failure with its messages; then the sample set is released. `afterWriting`, when
// set, runs once the spectrum file is written. Returns the exit status: 0 on success, 1
// when a step failed.
int runBatch(Session& session, MessageSink& messages, const SpectrumStep& afterWriting = {});

}  // namespace tavelo
