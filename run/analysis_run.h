#pragma once

// The analysis mode's run of one input: the whole input read under the analysis mode's
// rules, its spectral estimate (the periodogram of the whole record, or Welch's average
// with a segment length), then the self-describing analysis file and the peaks table.
// Welch's average with a given frequency streams the input through the estimate in blocks
// instead, holding neither the text nor the column; the result and messages are the same.
// Like every step below the entry point it shows nothing itself: messages go to the sink.

#include <cstddef>
#include <functional>
#include <string>

#include "input/table_reader.h"
#include "output/analysis_writer.h"
#include "run/message_sink.h"
#include "spectrum/spectral_density.h"

namespace tavelo {

struct AnalysisRequest {
  std::string inputPath;   // "-" is standard input
  std::string outputPath;  // "-" is standard output; empty: no analysis file
  TableOptions reading;    // the column (number or name), the time column, the reading rules
  double frequency = 0.0;  // hertz; 0 when the time column gives it
  bool welch = false;      // spectral.segment is set: Welch's method
  SpectralOptions spectral;
  AnalysisFormat format = AnalysisFormat::kCsv;
  std::size_t peaks = 0;  // the peaks table of that many peaks on standard output; 0: none
  // A picture of the result, made after the analysis file: the message of its failure,
  // empty on success. Unset: none.
  std::function<std::string(const SpectralResult& result, const AnalysisSource& source)> picture;
};

// Exit status of an analysis run: 0 when everything was written, 1 when a step failed
// (its message shown), and no partial analysis file is ever left.
int runAnalysis(const AnalysisRequest& request, MessageSink& messages);

// What the result was computed from, for the analysis file's description.
struct AnalysisInput {
  Table table;
  double frequency = 0.0;
};

// The reading and the frequency of `request`; an empty error on success.
struct AnalysisInputResult {
  AnalysisInput input;
  std::string error;
};
AnalysisInputResult readAnalysisInput(const AnalysisRequest& request);

}  // namespace tavelo
