#pragma once

// MessageSink: where the core's messages go. The launch installs one: standard error in
// the batch run, a message box in the window, a recorder in tests. Each message is one
// sentence ending in a full stop.

#include <string>
#include <string_view>
#include <vector>

namespace tavelo {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void show(std::string_view message) = 0;
};

// Keeps every message in order; for tests and for callers that decide later.
class RecordingSink : public MessageSink {
 public:
  void show(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

}  // namespace tavelo
