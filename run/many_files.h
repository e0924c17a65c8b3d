#pragma once

// Many input files in one run: the same computation for each, on as many threads as the
// machine has, a failure of one reported with its name and not stopping the others.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/message_sink.h"

namespace tavelo {

// DIR/NAME.EXTENSION for the input `input`: NAME is its file name without the last
// extension ("bridge.dat" gives "bridge"), `extension` includes its point.
std::string outputPathFor(const std::string& dir, const std::string& input, std::string_view extension);

// Calls job(i, sink) once for every input i, concurrently on up to `threads` threads
// (0: every hardware thread), and returns 1 when any job returned nonzero, else 0. Each
// message a job shows reaches `messages` as "INPUT: message", the job's messages together.
using FileJob = std::function<int(std::size_t index, MessageSink& messages)>;
int runEachFile(const std::vector<std::string>& inputs, const FileJob& job, MessageSink& messages, int threads = 0);

}  // namespace tavelo
