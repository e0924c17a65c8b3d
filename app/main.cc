// Tavelo's entry point: the arguments as the shell split them, messages on standard error,
// help and version on standard output; app/dispatch.h runs them.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "app/dispatch.h"
#include "app/options.h"
#include "app/print_text.h"
#include "output/earlier_file.h"
#include "run/message_sink.h"
#include "run/messages.h"
#include "ui/png_pictures.h"
#include "ui/window_entry.h"

namespace {

// One line `tavelo: MESSAGE` on standard error. A standard error that no one reads any
// more (its pipe's reader gone) loses the line and nothing else: the SIGPIPE of the
// failed write is held back on this thread and taken, so the run goes on.
void writeErrorLine(std::string_view message) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  sigset_t earlier;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &earlier);
  std::fprintf(stderr, "tavelo: %.*s\n", static_cast<int>(message.size()), message.data());
  if (!pendingBefore && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
}

// Messages: one line each on standard error, never blocking.
class StandardErrorSink : public tavelo::MessageSink {
 public:
  void show(std::string_view message) override { writeErrorLine(message); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  StandardErrorSink messages;
  tavelo::Entry entry;
  entry.messages = &messages;
  entry.print = tavelo::printToStandardOutput;
  entry.window = [&](tavelo::Session& session) { return tavelo::runWindow(session, messages, argc, argv); };
  // A run that ends right after its one output frees a replaced file's blocks aside; a
  // run over many files goes on, and its children would wait for it as zombies.
  entry.beforeOneOutput = [] { tavelo::freeEarlierFilesAside(true); };
  const tavelo::OptionsResult parsed =
      tavelo::parseOptions(arguments, tavelo::Capabilities{.pngPictures = tavelo::pngPicturesAvailable()});
  // PNG pictures are painted by the window's module: opened here, on the main thread and
  // before any input is read, so that a run that cannot paint stops before it starts.
  if (parsed.ok() && parsed.options.plotFormat == tavelo::PlotFormat::png) {
    if (const std::string problem = tavelo::pngPicturesProblem(); !problem.empty()) {
      messages.show(tavelo::messages::noPngModule(parsed.options.plotPath, problem));
      return 1;
    }
  }
  return tavelo::dispatch(parsed, entry);
}
