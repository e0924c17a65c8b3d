#include "run/many_files.h"

#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>

#include "base/parallel_for.h"
#include "run/messages.h"

namespace tavelo {
namespace {

// Runs one job; whatever it throws ends as a failure of that input alone.
int runGuarded(const FileJob& job, std::size_t index, FileReport& report) {
  try {
    return job(index, report);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A size beyond what a container can hold: memory that cannot be had either.
  } catch (...) {
    report.messages.emplace_back("could not be computed: an unexpected failure");
    return 1;
  }
  try {
    report.messages.emplace_back(messages::kCouldNotAllocate);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

// A message of one input's run with the input's path in front, unless it starts with the
// path already ("FILE: the gzip data is cut short", "FILE is a spreadsheet ...").
std::string namedFor(const std::string& input, const std::string& text) {
  const bool named =
      text.size() > input.size() && text.starts_with(input) && (text[input.size()] == ':' || text[input.size()] == ' ');
  return named ? text : input + ": " + text;
}

// Hands finished reports on in the order of the inputs: a report waits until every
// earlier one has gone.
class InOrder {
 public:
  InOrder(const std::vector<std::string>& inputs, MessageSink& messages,
          const std::function<void(std::string_view)>& output)
      : inputs_(inputs), messages_(messages), output_(output), reports_(inputs.size()), done_(inputs.size(), false) {}

  void finished(std::size_t index, FileReport&& report) {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_[index] = std::move(report);
    done_[index] = true;
    for (; next_ < inputs_.size() && done_[next_]; ++next_) {
      FileReport& ready = reports_[next_];
      try {
        for (const std::string& text : ready.messages) messages_.show(namedFor(inputs_[next_], text));
        if (output_ && !ready.output.empty()) output_(ready.output);
      } catch (const std::bad_alloc&) {
        // No room for the text: it is lost, not the run.
      }
      ready = FileReport();
    }
  }

 private:
  const std::vector<std::string>& inputs_;
  MessageSink& messages_;
  const std::function<void(std::string_view)>& output_;
  std::mutex mutex_;
  std::vector<FileReport> reports_;
  std::vector<bool> done_;
  std::size_t next_ = 0;
};

}  // namespace

int runEachFile(const std::vector<std::string>& inputs, const FileJob& job, MessageSink& messages,
                const std::function<void(std::string_view)>& output) {
  InOrder reports(inputs, messages, output);
  std::atomic<bool> anyFailed{false};
  const auto task = [&](std::size_t index) {
    FileReport report;
    if (runGuarded(job, index, report) != 0) anyFailed = true;
    reports.finished(index, std::move(report));
  };
  // One input is no task: its own loops then spread over every worker.
  if (inputs.size() == 1) {
    task(0);
  } else {
    parallelFor(static_cast<int>(inputs.size()), [&](int i) { task(static_cast<std::size_t>(i)); });
  }
  return anyFailed ? 1 : 0;
}

}  // namespace tavelo
