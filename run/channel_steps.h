#pragma once

// The run of several channels of one text input: one read of the input for every
// channel, then each channel's estimates and those against the reference, the analysis
// file with a column group per channel, the picture and the peaks table of every
// channel. Welch's average with a given frequency streams the input through the
// estimate in blocks, holding neither the text nor the channels' values; the file and
// the messages are those of reading the whole input first.
//
// The channels are the reading's column and moreColumns, or every column but the time
// column (allColumns), in their order; the reference, when there is one, is read with
// them (or found among allColumns' columns) and comes first in the result and the file.

#include "run/analysis_run.h"

namespace tavelo {

// The steps of a request that asks for several channels, stopping at the first failure.
StepResult runChannelSteps(const AnalysisRequest& request);

}  // namespace tavelo
