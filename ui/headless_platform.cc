/*
 * Runs dialogs in memory, so that their logic can be exercised without a toolkit. HeadlessDialog
 * keeps one state per control id; driving calls and the handler's own requests change it, and
 * commands reach the handler through deliver. HeadlessSurface logs drawing calls beside the
 * segments still visible. HeadlessServices feeds queued answers to modal dialogs and file
 * choosers. Misuse is collected in problem lists, which runDialog copies out of its window before
 * that is destroyed.
 */
#include "ui/headless_platform.h"

#include "ui/spectrum_view_data.h"

namespace tavelo::ui {
namespace {

// Dialog units to pixels at the base units of the 8-point dialog font.
constexpr int kBaseWidth = 6;
constexpr int kBaseHeight = 13;
// Adding half the divisor rounds to the nearest pixel: 50 units across give (300 + 2) / 4 = 75,
// and 14 units down give (182 + 4) / 8 = 23.
int pixelsAcross(int units) { return (units * kBaseWidth + 2) / 4; }
int pixelsDown(int units) { return (units * kBaseHeight + 4) / 8; }

SurfaceSize clientSize(const resources::Control& control) {
  const int border = (control.styles & resources::kBorder) ? 2 : 0;
  return {pixelsAcross(control.width) - border, pixelsDown(control.height) - border};
}

constexpr int kMaxPostedRun = 10000;

// How often a running step is looked at.
constexpr std::chrono::milliseconds kStepLook{5};

}  // namespace

// ---------------------------------------------------------------- HeadlessSurface

void HeadlessSurface::clear() {
  // The callback comes last, when the segments are gone, so whatever a repaint draws from it stays
  // shown. Pen and position survive a clear.
  calls_.push_back({Op::clear});
  shown_.clear();
  if (onClear) onClear();
}

Colour HeadlessSurface::setPen(Colour colour) {
  calls_.push_back({Op::setPen, 0, 0, colour});
  const Colour earlier = pen_;
  pen_ = colour;
  return earlier;
}

void HeadlessSurface::moveTo(int x, int y) {
  calls_.push_back({Op::moveTo, x, y});
  x_ = x;
  y_ = y;
}

void HeadlessSurface::lineTo(int x, int y) {
  calls_.push_back({Op::lineTo, x, y});
  shown_.push_back({x_, y_, x, y, pen_});
  x_ = x;
  y_ = y;
}

// ---------------------------------------------------------------- HeadlessDialog

HeadlessDialog::HeadlessDialog(const resources::DialogTemplate& dialog, DialogHandler& handler)
    : template_(dialog), handler_(handler) {
  // Each state points into the template's control list and template_ is a reference, so the
  // template must outlive the dialog. Controls without an id are left out, as nothing could
  // address them; of controls sharing an id, emplace keeps the first.
  for (const resources::Control& control : dialog.controls) {
    if (control.id == resources::kNoId) continue;
    ControlState state{&control, {}, true, -1, {}, nullptr};
    if (control.kind == resources::ControlKind::pushButton) state.text = control.caption;
    controls_.emplace(control.id, std::move(state));
  }
}

// The map gains no entries after construction, so the returned pointer stays valid while the
// dialog lives. A miss is recorded here, whereas the const overload only returns null.
HeadlessDialog::ControlState* HeadlessDialog::find(int id) {
  auto it = controls_.find(id);
  if (it != controls_.end()) return &it->second;
  problem("no control " + std::to_string(id) + " in dialog " + std::to_string(template_.id));
  return nullptr;
}

const HeadlessDialog::ControlState* HeadlessDialog::find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

bool HeadlessDialog::start() { return handler_.onInit(*this); }

void HeadlessDialog::click(int id) {
  ControlState* state = find(id);
  if (state == nullptr || !state->enabled || closed_) return;
  deliver(id);
}

void HeadlessDialog::command(int id) {
  if (!closed_) deliver(id);
}

void HeadlessDialog::type(int id, std::string_view text) {
  ControlState* state = find(id);
  if (state == nullptr) return;
  if (state->control->kind != resources::ControlKind::editField || (state->control->styles & resources::kReadOnly)) {
    problem("typing into control " + std::to_string(id) + ", which takes no typing");
    return;
  }
  if (state->limit >= 0 && text.size() > static_cast<std::size_t>(state->limit))
    text = text.substr(0, static_cast<std::size_t>(state->limit));
  state->text = text;
}

void HeadlessDialog::paint() {
  if (closed_) return;
  for (auto& [id, state] : controls_)
    if (state.surface) state.surface->erase();
  handler_.onPaint(*this);
}

void HeadlessDialog::requestClose() {
  if (!closed_) handler_.onClose(*this);
}

int HeadlessDialog::runUntilIdle() {
  int ran = 0;
  while (!posted_.empty() && !closed_) {
    if (ran == kMaxPostedRun) {
      problem("posted commands never ran out");
      break;
    }
    const int id = posted_.front();
    // The command leaves the queue before it is delivered, because its handler may post more or
    // close the dialog, which empties the queue.
    posted_.pop_front();
    deliver(id);
    ++ran;
  }
  return ran;
}

bool HeadlessDialog::enabled(int id) const {
  const ControlState* state = find(id);
  return state != nullptr && state->enabled;
}

int HeadlessDialog::textLimit(int id) const {
  const ControlState* state = find(id);
  return state == nullptr ? -1 : state->limit;
}

const std::vector<std::string>& HeadlessDialog::rows(int id) const {
  static const std::vector<std::string> kNone;
  const ControlState* state = find(id);
  return state == nullptr ? kNone : state->rows;
}

HeadlessSurface& HeadlessDialog::surface(int id) {
  ControlState* state = find(id);
  if (state == nullptr) {
    // A real platform would fail to draw; keep the caller going on a throwaway surface.
    static HeadlessSurface nowhere({0, 0});
    return nowhere;
  }
  // Surfaces are made on first use. The callback reads paintRequestOnClear at each clear, so a
  // test may switch it later; a handler that clears within onPaint is then entered again from
  // inside it.
  if (!state->surface) {
    state->surface = std::make_unique<HeadlessSurface>(clientSize(*state->control));
    state->surface->onClear = [this] {
      if (paintRequestOnClear && !closed_) handler_.onPaint(*this);
    };
  }
  return *state->surface;
}

int HeadlessDialog::commandCount(int id) const {
  auto it = commandCounts_.find(id);
  return it == commandCounts_.end() ? 0 : it->second;
}

std::string HeadlessDialog::text(int id) const {
  const ControlState* state = find(id);
  return state == nullptr ? std::string() : state->text;
}

void HeadlessDialog::setText(int id, std::string_view text) {
  ControlState* state = find(id);
  if (state == nullptr) return;
  // Backends differ here (one cuts the text, another keeps it whole), so the logic must
  // never rely on either.
  if (state->limit >= 0 && text.size() > static_cast<std::size_t>(state->limit))
    problem("a text of " + std::to_string(text.size()) + " characters set into control " + std::to_string(id) +
            ", which takes " + std::to_string(state->limit));
  // Unlike in type, the text is kept whole even when it is beyond the limit; only the problem is
  // recorded.
  state->text = text;
}

void HeadlessDialog::setTextLimit(int id, int limit) {
  ControlState* state = find(id);
  if (state == nullptr) return;
  if (state->control->kind != resources::ControlKind::editField || limit < 0) {
    problem("text limit " + std::to_string(limit) + " for control " + std::to_string(id));
    return;
  }
  state->limit = limit;
}

void HeadlessDialog::setEnabled(int id, bool enabled) {
  if (ControlState* state = find(id)) state->enabled = enabled;
}

void HeadlessDialog::resetList(int id) {
  ControlState* state = find(id);
  if (state == nullptr) return;
  if (state->control->kind != resources::ControlKind::listBox) {
    problem("control " + std::to_string(id) + " is not a list");
    return;
  }
  state->rows.clear();
}

void HeadlessDialog::insertRow(int id, int position, std::string_view row) {
  ControlState* state = find(id);
  if (state == nullptr) return;
  if (state->control->kind != resources::ControlKind::listBox) {
    problem("control " + std::to_string(id) + " is not a list");
    return;
  }
  if (position < 0 || position > static_cast<int>(state->rows.size())) {
    problem("row position " + std::to_string(position) + " beyond the end of list " + std::to_string(id));
    return;
  }
  state->rows.insert(state->rows.begin() + position, std::string(row));
}

void HeadlessDialog::sendCommand(int id) {
  // Delivered at once, inside whatever call sent it, while a posted command waits for
  // runUntilIdle.
  if (!closed_) deliver(id);
}

void HeadlessDialog::postCommand(int id) {
  if (!closed_) posted_.push_back(id);
}

void HeadlessDialog::close(int result) {
  if (closed_) {
    problem("dialog closed twice");
    return;
  }
  closed_ = true;
  result_ = result;
  posted_.clear();
}

void HeadlessDialog::setIcon(std::string_view name) { icon_ = name; }

void HeadlessDialog::spectrumComputed(const std::function<SpectrumViewData()>& make) {
  ++spectraComputed_;
  lastSpectrum_ = std::make_shared<const SpectrumViewData>(make());
}

bool HeadlessDialog::runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) {
  // A set progress_ marks a step as running, which lets a nested start from whileStepRuns be
  // turned away. The false returned is the same as for a cancelled step, and only the problem
  // tells them apart.
  if (progress_ != nullptr) {
    problem("a step started while another runs");
    return false;
  }
  ++stepsRun_;
  progress_ = &progress;
  // If the thread does not take the work, it runs here and the loop begins only after it is done.
  if (!steps_.start(work)) work();
  const auto start = std::chrono::steady_clock::now();
  // The first look skips the wait, so with a zero delay the progress window is shown even for work
  // that ends at once. Later looks wait up to 5 ms and leave the loop once the work is done.
  for (bool first = true;; first = false) {
    if (!first && steps_.waitFor(kStepLook)) break;
    if (!progressOpen_ && std::chrono::steady_clock::now() - start >= progressDelay) {
      progressOpen_ = true;
      progressWindows_.push_back({std::string(title), {}, {}, false, progress.cancellable()});
    }
    if (progressOpen_) {
      progressWindows_.back().fractions.push_back(progress.fraction());
      progressWindows_.back().done.push_back(progress.done());
      if (whileStepRuns) whileStepRuns(*this);
    }
  }
  progress_ = nullptr;
  progressOpen_ = false;
  return !progress.cancelled();
}

void HeadlessDialog::pressCancel() {
  if (!progressShown()) {
    problem("Cancel pressed with no progress window shown");
    return;
  }
  if (!progress_->cancellable()) {
    problem("Cancel pressed on a step that offers none");
    return;
  }
  progress_->cancel();
  progressWindows_.back().cancelPressed = true;
}

void HeadlessDialog::deliver(int id) {
  // Counted before the handler runs, so a handler's work already includes its own command in the
  // count. Ids without a control are counted too.
  ++commandCounts_[id];
  handler_.onCommand(*this, id);
}

// ---------------------------------------------------------------- HeadlessServices

std::vector<std::string> HeadlessServices::messageTexts() const {
  std::vector<std::string> texts;
  for (const Message& message : messages_) texts.push_back(message.text);
  return texts;
}

int HeadlessServices::runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) {
  dialogsRun_.push_back(dialog.id);
  if (dialogDrivers_.empty()) {
    problems_.push_back("dialog " + std::to_string(dialog.id) + " run without a script");
    return -1;
  }
  // The script is taken off the queue before the window runs, so a dialog opened from within this
  // one gets the next script.
  auto driver = std::move(dialogDrivers_.front());
  dialogDrivers_.pop_front();
  HeadlessDialog window(dialog, handler);
  // Posted commands run both before the script, which then sees a settled dialog, and after it, so
  // that a close brought about by a command it posted still counts.
  window.start();
  window.runUntilIdle();
  driver(window);
  window.runUntilIdle();
  for (const std::string& problem : window.problems()) problems_.push_back(problem);
  if (!window.closed()) {
    problems_.push_back("dialog " + std::to_string(dialog.id) + " left open by its script");
    return -1;
  }
  return window.result();
}

void HeadlessServices::showMessage(std::string_view text) {
  messages_.push_back({std::string(text), waitDepth_});
  if (onMessage) onMessage(text);
}

bool HeadlessServices::chooseFile(DialogHost&, std::string& path, bool mustExist, std::span<const FileFilter> filters) {
  // The request keeps the path as offered, since a confirmed answer overwrites it below; a cancel
  // leaves it as it was.
  ChooserRequest request{path, mustExist, {}};
  for (const FileFilter& filter : filters)
    request.filters.push_back(std::string(filter.label) + "|" + std::string(filter.pattern));
  chooserRequests_.push_back(std::move(request));
  if (chooserAnswers_.empty()) {
    problems_.push_back("file chooser opened without a script");
    return false;
  }
  std::optional<std::string> answer = std::move(chooserAnswers_.front());
  chooserAnswers_.pop_front();
  if (!answer) return false;
  path = std::move(*answer);
  return true;
}

void HeadlessServices::beginWait() {
  ++waitDepth_;
  ++waitCount_;
}

void HeadlessServices::endWait() {
  // An end without a start leaves the depth at zero. After two starts and one end the depth is 1
  // while the count stays 2.
  if (waitDepth_ == 0) {
    problems_.push_back("wait cursor ended without a start");
    return;
  }
  --waitDepth_;
}

}  // namespace tavelo::ui
