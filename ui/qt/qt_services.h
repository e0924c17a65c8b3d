#pragma once

// The process services with Qt: dialogs from templates, message boxes, Qt's own file
// dialog and the wait cursor. A box that waits for the user never shows the wait cursor:
// it is taken away while the box is open and put back afterwards.

#include "ui/platform.h"

namespace tavelo::ui {

class QtServices final : public ProcessServices {
 public:
  int runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) override;
  // Application-modal, the application's name as caption, no icon, one OK button.
  void showMessage(std::string_view text) override;
  bool chooseFile(DialogHost& owner, std::string& path, bool mustExist, std::span<const FileFilter> filters) override;
  void beginWait() override;
  void endWait() override;

  // Wait cursors on the screen now (zero while a box waits for the user).
  int waitCursorsShown() const { return shown_; }

 private:
  friend class UserTurn;
  int shown_ = 0;
};

}  // namespace tavelo::ui
