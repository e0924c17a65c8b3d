#pragma once

// The platform layer over the real Win32 API: dialogs from the program's resources,
// message boxes, the common open-file dialog and the wait cursor.

#include <vector>

#include <windows.h>

#include "ui/platform.h"

namespace tavelo::ui {

class Win32Services final : public ProcessServices {
 public:
  // `instance` holds the dialog templates and the icon.
  explicit Win32Services(HINSTANCE instance) : instance_(instance) {}

  int runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) override;
  void showMessage(std::string_view text) override;
  bool chooseFile(DialogHost& owner, std::string& path, bool mustExist, std::span<const FileFilter> filters) override;
  void beginWait() override;
  void endWait() override;

 private:
  HINSTANCE instance_;
  std::vector<HCURSOR> earlierCursors_;
};

}  // namespace tavelo::ui
