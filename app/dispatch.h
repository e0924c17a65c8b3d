#pragma once

// The entry dispatch: what a parsed command line runs. The entry points (main.cc,
// main_win32.cc) differ only in how they get the arguments and where the texts go; both
// hand the parsed command line here.

#include <functional>
#include <string_view>

#include "app/options.h"
#include "run/message_sink.h"
#include "run/session.h"

namespace tavelo {

// What an entry point gives the dispatch.
struct Entry {
  MessageSink* messages = nullptr;  // the run's messages, and a refused command line's
  // Prints the text of --help or --version; returns the exit status.
  std::function<int(std::string_view text)> print;
  // Runs the window, prefilled from the session's fields; returns the exit status.
  std::function<int(Session& session)> window;
  // Called before a run that ends right after its one output (not before a run over many
  // files); unset: nothing to do.
  std::function<void()> beforeOneOutput;
  // Whether "-" names standard input and output in the run without options.
  bool standardStreams = true;
};

// Runs `parsed`: a refused command line shows its one message and gives 2; help and
// version print; the window opens; the runs with options and the run without options run
// their inputs. Returns the exit status.
int dispatch(const OptionsResult& parsed, const Entry& entry);

}  // namespace tavelo
