// Tavelo's entry point: the arguments as the shell split them, messages on standard error,
// help and version on standard output; app/dispatch.h runs them.

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/dispatch.h"
#include "app/options.h"
#include "output/earlier_file.h"
#include "run/message_sink.h"
#include "ui/window_entry.h"

namespace {

// Messages: one line each on standard error, never blocking.
class StandardErrorSink : public tavelo::MessageSink {
 public:
  void show(std::string_view message) override {
    std::fprintf(stderr, "tavelo: %.*s\n", static_cast<int>(message.size()), message.data());
  }
};

int printText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!text.ends_with('\n')) std::fputc('\n', stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  StandardErrorSink messages;
  tavelo::Entry entry;
  entry.messages = &messages;
  entry.print = printText;
  entry.window = [&](tavelo::Session& session) { return tavelo::runWindow(session, messages, argc, argv); };
  // A run that ends right after its one output frees a replaced file's blocks aside; a
  // run over many files goes on, and its children would wait for it as zombies.
  entry.beforeOneOutput = [] { tavelo::freeEarlierFilesAside(true); };
  return tavelo::dispatch(tavelo::parseOptions(arguments), entry);
}
