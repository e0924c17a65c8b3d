#pragma once

#include "run/message_sink.h"
#include "ui/platform.h"

namespace tavelo::ui {

// The core's messages as the window shows them: one message box each.
class MessageBoxSink final : public MessageSink {
 public:
  explicit MessageBoxSink(ProcessServices& services) : services_(services) {}
  void show(std::string_view message) override { services_.showMessage(message); }

 private:
  ProcessServices& services_;
};

}  // namespace tavelo::ui
