#pragma once

// The headless backend: the platform layer in memory, for tests. A test drives a dialog
// as a user would (clicks, typing, paint requests, closing), answers file choosers and
// modal dialogs from a script, and reads back what the dialog shows and what it was
// asked to do. Anything a real platform would refuse (an unknown control id, a row
// inserted beyond the end) is recorded as a problem rather than ignored.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/dialog_templates.h"
#include "ui/platform.h"
#include "ui/step_thread.h"

namespace tavelo::ui {

class HeadlessSurface final : public DrawingSurface {
 public:
  enum class Op { clear, setPen, moveTo, lineTo };
  struct Call {
    Op op;
    int x = 0;
    int y = 0;
    Colour colour{};  // setPen: the colour selected
  };
  struct Segment {
    int x0, y0, x1, y1;
    Colour colour;
    friend bool operator==(const Segment&, const Segment&) = default;
  };

  explicit HeadlessSurface(SurfaceSize size) : size_(size) {}

  SurfaceSize size() const override { return size_; }
  void clear() override;
  Colour setPen(Colour colour) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;

  void resize(SurfaceSize size) { size_ = size; }
  // The platform repainted the control on its own (the window was uncovered).
  void erase() { shown_.clear(); }

  // Every call in order, since the last forgetCalls.
  const std::vector<Call>& calls() const { return calls_; }
  void forgetCalls() { calls_.clear(); }
  // The segments the control shows now: those drawn since it was last cleared or erased.
  const std::vector<Segment>& segments() const { return shown_; }
  Colour pen() const { return pen_; }

  // Called after each clear(), for the host.
  std::function<void()> onClear;

 private:
  SurfaceSize size_;
  Colour pen_{};  // black, as a fresh device context has
  int x_ = 0;
  int y_ = 0;
  std::vector<Call> calls_;
  std::vector<Segment> shown_;
};

class HeadlessDialog final : public DialogHost {
 public:
  HeadlessDialog(const resources::DialogTemplate& dialog, DialogHandler& handler);

  // --- Driving, as the platform and the user would.
  // Delivers the start of the dialog; returns the handler's answer.
  bool start();
  // Presses a push button: nothing happens while it is disabled.
  void click(int id);
  // Delivers a command whatever the state of its control (a command may arrive anyway).
  void command(int id);
  // Replaces the text of an edit field, as pasting it would: a text beyond the field's
  // limit is cut to it.
  void type(int id, std::string_view text);
  // The platform paints the dialog: every control repaints (erasing what was drawn on it)
  // and the handler gets the paint request.
  void paint();
  // The close box or the system menu.
  void requestClose();
  // Runs posted commands, in order, until none is left or the dialog closed; returns how
  // many ran. Stops (recording a problem) after 10000, so a feedback loop fails a test
  // instead of hanging it.
  int runUntilIdle();

  // --- Reading back.
  bool enabled(int id) const;
  // The limit set by setTextLimit, or -1 while there is none.
  int textLimit(int id) const;
  const std::vector<std::string>& rows(int id) const;
  const std::deque<int>& posted() const { return posted_; }
  bool closed() const { return closed_; }
  int result() const { return result_; }
  const std::string& icon() const { return icon_; }
  const std::vector<std::string>& problems() const { return problems_; }
  // A control's surface; its size starts as the control's client area in pixels at the
  // dialog font's base units (6 by 13 pixels), less a border.
  HeadlessSurface& surface(int id) override;
  // Counts the commands the handler received, by id.
  int commandCount(int id) const;
  // The spectra the dialog handed to the spectrum view, the last one kept.
  int spectraComputed() const { return spectraComputed_; }
  const SpectrumViewData* lastSpectrum() const { return lastSpectrum_.get(); }

  // A platform whose control repaint also raises a paint request of the dialog, at once.
  bool paintRequestOnClear = false;

  // --- Steps (runStep). The work runs on a thread of its own while the host looks at it
  // every few milliseconds, as a window's event loop would. From `progressDelay` on (at
  // once when it is zero) the progress window shows, recording what its bar shows at each
  // look, and `whileStepRuns` is called at each look, first at once: there a test pumps the
  // event loop (runUntilIdle, paint, click, requestClose) or presses Cancel.
  std::chrono::milliseconds progressDelay{500};
  std::function<void(HeadlessDialog&)> whileStepRuns;
  struct ProgressWindow {
    std::string title;
    std::vector<double> fractions;    // the bar at each look (negative: no measure)
    std::vector<std::uint64_t> done;  // the amount done at each look
    bool cancelPressed = false;
    bool cancellable = true;  // whether it offers Cancel
  };
  // Every progress window shown, in order.
  const std::vector<ProgressWindow>& progressWindows() const { return progressWindows_; }
  bool progressShown() const { return progress_ != nullptr && progressOpen_; }
  bool stepRunning() const { return progress_ != nullptr; }
  int stepsRun() const { return stepsRun_; }
  // The progress window's Cancel button; a problem when no progress window is shown or it
  // offers no Cancel.
  void pressCancel();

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
  void spectrumComputed(const std::function<SpectrumViewData()>& make) override;
  bool runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) override;

 private:
  struct ControlState {
    const resources::Control* control;
    std::string text;
    bool enabled = true;
    int limit = -1;  // none
    std::vector<std::string> rows;
    std::unique_ptr<HeadlessSurface> surface;
  };
  ControlState* find(int id);
  const ControlState* find(int id) const;
  void deliver(int id);
  void problem(std::string text) { problems_.push_back(std::move(text)); }

  const resources::DialogTemplate& template_;
  DialogHandler& handler_;
  std::map<int, ControlState> controls_;
  std::deque<int> posted_;
  std::map<int, int> commandCounts_;
  std::string icon_;
  int spectraComputed_ = 0;
  std::shared_ptr<const SpectrumViewData> lastSpectrum_;
  bool closed_ = false;
  int result_ = -1;
  std::vector<std::string> problems_;
  StepProgress* progress_ = nullptr;  // of the step running
  bool progressOpen_ = false;
  int stepsRun_ = 0;
  std::vector<ProgressWindow> progressWindows_;
  StepThread steps_;
};

class HeadlessServices final : public ProcessServices {
 public:
  struct ChooserRequest {
    std::string path;
    bool mustExist;
    std::vector<std::string> filters;  // "label|pattern", in order
  };
  struct Message {
    std::string text;
    int waitDepth;  // wait cursors open while it was shown
  };

  // --- Script. Answers are used in order; a request with no answer left is recorded as a
  // problem (and a chooser then cancels, a dialog then fails with -1).
  // The next file chooser confirms `path`, or cancels for std::nullopt.
  void answerChooser(std::optional<std::string> path) { chooserAnswers_.push_back(std::move(path)); }
  // The next modal dialog is driven by `driver` after its start (and its posted commands).
  void answerDialog(std::function<void(HeadlessDialog&)> driver) { dialogDrivers_.push_back(std::move(driver)); }
  // Called with each message box while it is open; the box is then answered with OK.
  std::function<void(std::string_view)> onMessage;

  // --- Records.
  const std::vector<Message>& messages() const { return messages_; }
  std::vector<std::string> messageTexts() const;
  const std::vector<ChooserRequest>& chooserRequests() const { return chooserRequests_; }
  // Ids of the templates of the modal dialogs run, in order.
  const std::vector<int>& dialogsRun() const { return dialogsRun_; }
  int waitDepth() const { return waitDepth_; }
  int waitCount() const { return waitCount_; }
  const std::vector<std::string>& problems() const { return problems_; }

  // --- ProcessServices.
  int runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) override;
  void showMessage(std::string_view text) override;
  bool chooseFile(DialogHost& owner, std::string& path, bool mustExist, std::span<const FileFilter> filters) override;
  void beginWait() override;
  void endWait() override;

 private:
  std::deque<std::optional<std::string>> chooserAnswers_;
  std::deque<std::function<void(HeadlessDialog&)>> dialogDrivers_;
  std::vector<Message> messages_;
  std::vector<ChooserRequest> chooserRequests_;
  std::vector<int> dialogsRun_;
  int waitDepth_ = 0;
  int waitCount_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace tavelo::ui
