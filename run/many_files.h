#pragma once

// Many input files in one run: the same computation for each, as tasks of the worker pool
// (base/parallel_for.h), so that the pool's count bounds the run; a failure of one is
// reported with its name and does not stop the others.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/message_sink.h"

namespace tavelo {

// What one input's job shows: its messages, and the text it has for standard output
// (its peaks table). Both are kept until the earlier inputs' have been passed on.
class FileReport final : public MessageSink {
 public:
  void show(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
  std::string output;
};

using FileJob = std::function<int(std::size_t index, FileReport& report)>;

// Calls job(i, report) once for every input i and returns 1 when any job returned
// nonzero, else 0. The jobs are tasks of one parallelFor, so their own loops run on
// their task's thread; a single input's job is called directly, and its loops use every
// worker. Each input's messages reach `messages` together as "INPUT: message", and its
// output reaches `output` (when set), both in the order of the inputs, each as soon as
// every earlier input is done. An allocation failure that escapes a job is "Could not
// allocate memory." for that input; nothing a job throws escapes its task.
int runEachFile(const std::vector<std::string>& inputs, const FileJob& job, MessageSink& messages,
                const std::function<void(std::string_view)>& output = {});

}  // namespace tavelo
