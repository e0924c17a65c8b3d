#pragma once

#include <cstddef>

#include "app/message_sink.h"
#include "app/run_settings.h"

namespace tavelo {

// The most samples a set may hold. N, dataPoints and zerosPadded are 32-bit counts, so
// the padded count stays at or below 2^30; tests lower the limit to reach the failure.
struct LoadLimits {
  std::size_t maxSamples = std::size_t{1} << 30;
  // Bytes the loader reads at a time and then parses on all threads; tests make it
  // small to put line ends, pieces and Ctrl-Z on the seams between blocks and parts.
  std::size_t readBlock = std::size_t{8} << 20;
};

// Loads column settings.column of every data line of settings.inputPath as (value, 0)
// and pads with (0, 0) to the next power of two, setting samples, N, dataPoints,
// zerosPadded and the loaded header. The new set is built aside: on any failure the
// previous set, N and counts stay exactly as they were. Shows "Column number error." or
// "Could not allocate memory." through `messages` before returning false (the latter
// also when the padded set would exceed limits.maxSamples); returns false without a
// message when the file cannot be opened.
//
// loadSamples reads the file in large blocks and parses each block in parts on every
// thread, joined in file order; loadSamplesSerial takes one line after the other with
// LineReader and splitFields. Both give the same results: the serial one is the
// reference.
bool loadSamples(RunSettings& settings, MessageSink& messages, const LoadLimits& limits = {});
bool loadSamplesSerial(RunSettings& settings, MessageSink& messages, const LoadLimits& limits = {});

}  // namespace tavelo
