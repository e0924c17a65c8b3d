/*
 * Takes the session's fields through check, header scan and load, then transforms the loaded
 * samples in double precision and writes the spectrum to the output path.
 */
#include "run/accurate_batch_run.h"

#include <complex>
#include <vector>

#include "output/accurate_spectrum_writer.h"
#include "run/messages.h"
#include "spectrum/accurate_transform.h"

namespace tavelo {

int runAccurateBatch(Session& session, MessageSink& messages) {
  const RunFields& fields = session.fields();
  // Shows whatever messages the result carries and is true for a failure, so the || chain below
  // runs no step after the first that fails.
  const auto failed = [&](const StepResult& result) {
    for (const std::string& text : messageTexts(result, Face::batch)) messages.show(text);
    return !result.ok();
  };
  if (failed(Session::checkFields(fields.column, fields.frequency)) || failed(session.readHeader(fields.inputPath)) ||
      failed(session.inputData(fields.inputPath, fields.column, fields.frequency))) {
    return 1;
  }
  std::vector<std::complex<double>> spectrum;
  // The load always gives a power of two, so a refusal can only be the result's memory.
  if (!accurateTransform(session.sampleSet().samples, spectrum)) {
    messages.show(messages::kCouldNotAllocate);
    return 1;
  }
  const SpectrumDescription description = session.loaded();
  // The writer needs only the description and the spectrum, so the samples are given up before the
  // writing starts.
  session.releaseSamples();
  switch (writeAccurateSpectrum(session.outputTarget(fields.outputPath), description, spectrum)) {
    case WriteResult::ok: return 0;
    case WriteResult::openFailed: return failed(StepResult(Failure::outputNotOpened, fields.outputPath)) ? 1 : 0;
    case WriteResult::writeFailed: return failed(StepResult(Failure::outputNotWritten, fields.outputPath)) ? 1 : 0;
  }
  return 1;
}

}  // namespace tavelo
