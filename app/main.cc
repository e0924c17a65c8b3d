// Tavelo's entry point: five command-line fields run the batch run, fewer open the window.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "base/parallel_for.h"
#include "run/batch_run.h"
#include "run/message_sink.h"
#include "ui/window_entry.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tavelo [INPUT [OUTPUT [COLUMN [FREQUENCY [X]]]]]\n"
    "\n"
    "Computes the spectrum of one column of a text data file.\n"
    "\n"
    "With five arguments Tavelo runs without a window: it reads column COLUMN (counted\n"
    "from 1) of INPUT, pads it with zeros to a power of two, transforms it and writes\n"
    "the spectrum sampled at FREQUENCY hertz to OUTPUT. The fifth argument may be\n"
    "anything; its presence selects this batch run. Messages go to standard error and\n"
    "the exit status is 1 when a step failed.\n"
    "\n"
    "With fewer arguments Tavelo opens its window, prefilled with what was given.\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n";

// Batch-run messages: one line each on standard error, never blocking.
class StandardErrorSink : public tavelo::MessageSink {
 public:
  void show(std::string_view message) override {
    std::fprintf(stderr, "tavelo: %.*s\n", static_cast<int>(message.size()), message.data());
  }
};

// TAVELO_THREADS, a number from 1 up, limits the threads a run uses (every hardware
// thread by default): for measurements, and for sharing a machine.
void applyThreadLimit() {
  const char* text = std::getenv("TAVELO_THREADS");
  if (text == nullptr) return;
  char* end = nullptr;
  const long wanted = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && wanted >= 1) tavelo::setWorkerCount(static_cast<int>(std::min(wanted, 256L)));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("Tavelo 1.01");
    return 0;
  }

  applyThreadLimit();
  tavelo::Session session(tavelo::parseArguments(arguments));
  StandardErrorSink messages;
  if (session.fields().fieldCount == 5) {
    session.allowStandardStreams(true);
    return tavelo::runBatch(session, messages);
  }
  return tavelo::runWindow(session, messages, argc, argv);
}
