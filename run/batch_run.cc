/*
 * Builds a request from the session's two paths with the legacy reading, output and picture hook,
 * and returns what runSteps returns.
 */
#include "run/batch_run.h"

namespace tavelo {

int runBatch(Session& session, MessageSink& messages, const SpectrumStep& afterWriting) {
  AnalysisRequest request;
  request.inputPath = session.fields().inputPath;
  request.outputPath = session.fields().outputPath;
  request.legacyReading = true;
  request.output = RunOutput::legacy;
  request.legacyPicture = afterWriting;
  return runSteps(session, request, messages);
}

}  // namespace tavelo
