// Tavelo's entry point: five command-line fields run the batch run, fewer open the window.

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/message_sink.h"
#include "app/run_settings.h"
#include "app/window_entry.h"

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

  tavelo::RunSettings settings;
  settings.fieldCount = tavelo::parseArguments(settings, arguments);
  StandardErrorSink messages;
  if (settings.fieldCount == 5) return tavelo::runBatch(settings, messages);
  return tavelo::runWindow(settings, messages, argc, argv);
}
