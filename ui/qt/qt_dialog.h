#pragma once

// A dialog built from its template with Qt Widgets: fixed size, controls at their
// template positions, every request passed to a DialogHandler. The handler alone closes
// it: Escape, Enter and the close box reach the handler (as commands 2 and 1, and as a
// close request) and do nothing else.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "resources/dialog_templates.h"
#include "ui/platform.h"
#include "ui/qt/dialog_units.h"
#include "ui/step_thread.h"

namespace tavelo::ui {

class PlotBox;
class QtProgressWindow;
class SpectrumView;

// Opens the spectrum view from the main dialog, beside a double-click on the plot box.
inline constexpr const char* kSpectrumViewShortcut = "Ctrl+G";

class QtDialog final : public QDialog, public DialogHost {
 public:
  QtDialog(const resources::DialogTemplate& dialog, DialogHandler& handler);

  // Starts the handler and runs the dialog modally until the handler closes it; returns
  // the result given to close().
  int run();

  const resources::DialogTemplate& dialogTemplate() const { return template_; }
  BaseUnits units() const { return units_; }
  // The widget of control `id`, or null.
  QWidget* control(int id) const;
  // The widgets of every control, in template order.
  const std::vector<QWidget*>& widgets() const { return widgets_; }
  // How many paint requests reached the handler.
  int paintRequests() const { return paintRequests_; }
  // The spectrum view once it has been opened (from the plot box), else null.
  SpectrumView* spectrumView() const { return view_; }
  void openSpectrumView();
  // The progress window of the step running, while it is shown; else null.
  QtProgressWindow* progressWindow() const { return progress_; }
  // How long a step runs before its progress window shows: half a second unless changed.
  void setProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

  // --- DialogHost.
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
  void spectrumComputed(const std::function<SpectrumViewData()>& make) override;
  bool runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) override;

  // Only the handler ends the dialog.
  void accept() override {}
  void reject() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  QWidget* makeControl(const resources::Control& control);
  void deliver(int id);

  const resources::DialogTemplate& template_;
  DialogHandler& handler_;
  BaseUnits units_;
  std::map<int, QWidget*> controls_;
  // Per edit field, the bytes last set and the text they showed: a path that is not valid
  // UTF-8 shows with replacement characters, and its bytes are what is used until the
  // user changes the text.
  struct SetText {
    std::string bytes;
    QString shown;
  };
  std::map<int, SetText> setTexts_;
  std::vector<QWidget*> widgets_;
  QWidget* firstTabStop_ = nullptr;
  bool closed_ = false;
  int result_ = -1;
  int paintRequests_ = 0;
  // The last computed spectrum, kept for the view while it is closed.
  std::shared_ptr<const SpectrumViewData> spectrum_;
  SpectrumView* view_ = nullptr;
  QtProgressWindow* progress_ = nullptr;
  std::chrono::milliseconds progressDelay_{500};
  StepThread steps_;  // last, so it ends before anything a step could use
};

}  // namespace tavelo::ui
