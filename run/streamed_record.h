#pragma once

// The whole record of one channel, read from a text in blocks: each block is parsed (on
// every thread, table_stream.h) and its values appended to the record, so the text is
// never held beside its parsed column; the memory is the record's doubles and one block.
// The table, the frequency and every failure are those of readTableInput, which reads the
// whole text first and stays for the readings this does not serve.

#include "input/input_file.h"
#include "run/analysis_run.h"
#include "run/step_result.h"

namespace tavelo {

// Whether `request` reads its samples through readRecordStreamed: the analysis mode's
// reading of one channel of a text without a time column (whose frequency needs every
// time), for the periodogram or the accurate transform.
bool readsRecordStreamed(const AnalysisRequest& request);

// Reads the request's input (already open in `opened` when a stream's first bytes were
// looked at) into `input`, as readTableInput does.
StepResult readRecordStreamed(const AnalysisRequest& request, AnalysisInput& input, InputFile& opened);

}  // namespace tavelo
