#include "app/dispatch.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/analysis_mode.h"
#include "app/usage.h"
#include "base/parallel_for.h"
#include "run/batch_run.h"
#include "run/output_names.h"
#include "run/summary_merge.h"

namespace tavelo {
namespace {

// TAVELO_THREADS, a number from 1 up, limits the threads a run uses (every hardware
// thread by default): for measurements, and for sharing a machine.
void applyThreadLimit() {
  const char* text = std::getenv("TAVELO_THREADS");
  if (text == nullptr) return;
  char* end = nullptr;
  const long wanted = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && wanted >= 1) setWorkerCount(static_cast<int>(std::min(wanted, 256L)));
}

}  // namespace

int dispatch(const OptionsResult& parsed, const Entry& entry) {
  MessageSink& messages = *entry.messages;
  // A command line that cannot be used: one message, exit status 2, no file touched.
  const auto refuse = [&](std::string_view message) {
    messages.show(message);
    return 2;
  };
  if (!parsed.ok()) return refuse(parsed.error);
  const Options& options = parsed.options;
  if (options.mode == RunMode::help) return entry.print(usageText());
  if (options.mode == RunMode::version) return entry.print("Tavelo " TAVELO_VERSION "\n");
  applyThreadLimit();
  if (options.mode == RunMode::mergeSummaries) {
    // One of the parts under another spelling would be replaced by the table it is part of.
    if (std::string part = sameFileAmong(options.mergedSummary, options.summaryParts); !part.empty()) {
      return refuse("--merge-summaries: MERGED " + options.mergedSummary + " is the part " + part +
                    "; write it elsewhere; see 'tavelo --help'");
    }
    const MergeOutcome merged = mergeSummaryFiles(options.mergedSummary, options.summaryParts);
    if (!merged.message.empty()) messages.show(merged.message);
    return merged.status;
  }
  if (options.mode == RunMode::analysisBatch) {
    if (options.outputDir.empty() && entry.beforeOneOutput) entry.beforeOneOutput();
    const AnalysisModeResult result = runAnalysisMode(options, messages);
    return result.refusal.empty() ? result.exitStatus : refuse(result.refusal);
  }
  Session session(options.fields);
  if (options.mode == RunMode::window) return entry.window(session);
  session.allowStandardStreams(entry.standardStreams);
  if (entry.beforeOneOutput) entry.beforeOneOutput();
  return runBatch(session, messages);
}

}  // namespace tavelo
