// Tavelo's entry point: five command-line fields, or an option asking for a result, run
// the batch run; fewer fields open the window.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "run/accurate_batch_run.h"
#include "app/analysis_mode.h"
#include "app/options.h"
#include "app/print_text.h"
#include "app/usage.h"
#include "base/parallel_for.h"
#include "output/earlier_file.h"
#include "run/batch_run.h"
#include "run/message_sink.h"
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

// Batch-run messages: one line each on standard error, never blocking.
class StandardErrorSink : public tavelo::MessageSink {
 public:
  void show(std::string_view message) override { writeErrorLine(message); }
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

// A command line that cannot be used: one line, exit status 2, no file touched.
int refuse(std::string_view message) {
  writeErrorLine(message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const tavelo::OptionsResult parsed =
      tavelo::parseOptions(arguments, tavelo::Capabilities{.pngPictures = tavelo::pngPicturesAvailable()});
  if (!parsed.ok()) return refuse(parsed.error);
  const tavelo::Options& options = parsed.options;
  if (options.mode == tavelo::RunMode::help) return tavelo::printToStandardOutput(tavelo::usageText());
  if (options.mode == tavelo::RunMode::version) return tavelo::printToStandardOutput("Tavelo " TAVELO_VERSION "\n");

  applyThreadLimit();
  StandardErrorSink messages;
  if (options.mode == tavelo::RunMode::analysisBatch) {
    // One input ends right after its outputs; a run over many files goes on, and its
    // children would wait for it as zombies.
    if (options.outputDir.empty()) tavelo::freeEarlierFilesAside(true);
    const tavelo::AnalysisModeResult result = tavelo::runAnalysisMode(options, messages);
    return result.refusal.empty() ? result.exitStatus : refuse(result.refusal);
  }
  tavelo::Session session(options.fields);
  if (options.mode == tavelo::RunMode::window) return tavelo::runWindow(session, messages, argc, argv);
  session.allowStandardStreams(true);
  // The run ends right after its one output: a replaced file's blocks are freed aside.
  tavelo::freeEarlierFilesAside(true);
  if (options.accurate) return tavelo::runAccurateBatch(session, messages);
  return tavelo::runBatch(session, messages);
}
