#pragma once

#include <functional>

#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// A step of its own after the spectrum is computed (a picture of it): it fails the run as
// any step does.
using SpectrumStep = std::function<StepResult(const Session& session)>;

// The batch run over the session's fields: the field check (before any file is opened),
// the header scan, the load, the transform and the writing, stopping at the first
// failure with its messages; then the sample set is released. `afterWriting`, when set,
// runs once the spectrum file is written. Returns the exit status: 0 on success, 1 when
// a step failed.
int runBatch(Session& session, MessageSink& messages, const SpectrumStep& afterWriting = {});

}  // namespace tavelo
