#pragma once

#include "app/message_sink.h"
#include "app/run_settings.h"

namespace tavelo {

// Loads column settings.column of every data line of settings.inputPath as (value, 0)
// and pads with (0, 0) to the next power of two, setting samples, N, dataPoints,
// zerosPadded and the loaded header. The new set is built aside: on any failure the
// previous set, N and counts stay exactly as they were. Shows "Column number error." or
// "Could not allocate memory." through `messages` before returning false; returns false
// without a message when the file cannot be opened.
bool loadSamples(RunSettings& settings, MessageSink& messages);

}  // namespace tavelo
