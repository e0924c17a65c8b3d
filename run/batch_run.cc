#include "run/batch_run.h"

#include "run/messages.h"

namespace tavelo {

int runBatch(Session& session, MessageSink& messages, const SpectrumStep& afterWriting) {
  const RunFields& fields = session.fields();
  const auto failed = [&](const StepResult& result) {
    for (const std::string& text : messageTexts(result, Face::batch)) messages.show(text);
    return !result.ok();
  };
  // The window never sees statistics of a batch run, so they are not computed.
  if (failed(Session::checkFields(fields.column, fields.frequency)) || failed(session.readHeader(fields.inputPath)) ||
      failed(session.inputData(fields.inputPath, fields.column, fields.frequency)) || failed(session.compute(false)) ||
      failed(session.outputData(fields.outputPath)) || (afterWriting && failed(afterWriting(session)))) {
    return 1;
  }
  session.releaseSamples();
  return 0;
}

}  // namespace tavelo
