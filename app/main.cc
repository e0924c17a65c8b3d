// Tavelo's entry point: five command-line fields run the batch run, fewer open the window.

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/message_sink.h"
#include "app/run_settings.h"
#include "app/usage.h"
#include "app/window_entry.h"

namespace {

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
    const std::string_view usage = tavelo::usageText();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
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
