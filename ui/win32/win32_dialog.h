#pragma once

// One modal dialog of the Win32 backend: the dialog manager builds it from its resource
// template, and its dialog procedure passes the messages to the DialogHandler. Commands,
// sent or posted, travel as WM_COMMAND messages like a button's click.

#include <map>
#include <memory>

#include <windows.h>

#include "ui/platform.h"
#include "ui/win32/win32_surface.h"

namespace tavelo::ui {

class Win32Dialog final : public DialogHost {
 public:
  Win32Dialog(HINSTANCE instance, DialogHandler& handler) : instance_(instance), handler_(handler) {}

  // Runs template `id` from the instance's resources modally, with no owner; returns the
  // result given to close(), or -1 when the dialog could not be created.
  int run(int id);

  HWND window() const { return window_; }

  std::string text(int id) const override;
  void setText(int id, std::string_view text) override;
  void setTextLimit(int id, int limit) override;
  void setEnabled(int id, bool enabled) override;
  void resetList(int id) override;
  void insertRow(int id, int position, std::string_view row) override;
  void sendCommand(int id) override;
  void postCommand(int id) override;
  void close(int result) override;
  void setIcon(std::string_view name) override;
  DrawingSurface& surface(int id) override;
  // The work runs on a thread made by CreateThread while this thread goes on dispatching
  // messages; the thread posts kStepEnded to the dialog when it is done. After half a
  // second a small window with a progress bar (PROGRESS_CLASS) and a Cancel button shows.
  bool runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) override;

  // Posted by a step's thread to the dialog when its work has returned.
  static constexpr UINT kStepEnded = WM_APP + 1;

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR handle(UINT message, WPARAM wParam);

  HINSTANCE instance_;
  DialogHandler& handler_;
  HWND window_ = nullptr;
  bool closed_ = false;
  bool stepEnded_ = false;
  std::map<int, std::unique_ptr<Win32Surface>> surfaces_;
};

}  // namespace tavelo::ui
