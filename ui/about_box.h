#pragma once

#include "ui/platform.h"

namespace tavelo::ui {

// The About box: OK (or Enter, which reports the same id) closes it with result 0;
// Escape and everything else do nothing, and it has no close box.
class AboutBox final : public DialogHandler {
 public:
  bool onInit(DialogHost& host) override;
  bool onCommand(DialogHost& host, int id) override;
  void onPaint(DialogHost& host) override;
  void onClose(DialogHost& host) override;
};

}  // namespace tavelo::ui
