#pragma once

// The platform layer: the few window facilities the dialog logic needs, and no more.
// The logic (main dialog, About box, preview) talks only to these interfaces; a backend
// (headless for tests, Qt for the real window) implements them. Nothing here throws.
//
// Contract shared by every backend:
// - One thread. Every call below is made on it, from inside a DialogHandler call; only the
//   work given to DialogHost::runStep runs on another.
// - Commands arrive through DialogHandler::onCommand with the control's id; Enter and
//   Escape arrive as ids 1 and 2 and the backend does nothing else for them (it neither
//   closes a dialog nor presses a default button).
// - A posted command runs after the handler call that posted it has returned, in the order
//   posted; a sent command runs at once, inside the caller.
// - Repainting a control (DrawingSurface::clear) repaints that control only and never
//   raises a paint request of its dialog, so the preview cannot feed itself.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/step_progress.h"
#include "resources/dialog_templates.h"

namespace tavelo::ui {

struct SpectrumViewData;

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(Colour, Colour) = default;
};

struct SurfaceSize {
  int width = 0;   // right edge of the client area, in pixels
  int height = 0;  // bottom edge of the client area, in pixels
};

// Drawing on one control: the origin is the top left corner of its client area and y
// grows downwards. What is drawn is not kept by the logic: a repaint of the control
// erases it, and the dialog draws it again after its next paint request.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;

  virtual SurfaceSize size() const = 0;
  // Invalidates the whole control with erasing and updates it at once: when this returns
  // the control shows its border and empty background, and nothing drawn before.
  virtual void clear() = 0;
  // Selects a solid pen one pixel wide; returns the colour of the pen selected before.
  virtual Colour setPen(Colour colour) = 0;
  // Sets the current position without drawing.
  virtual void moveTo(int x, int y) = 0;
  // Draws from the current position to (x, y), which becomes the current position; the end
  // point itself is left for the next segment, as a polyline draws it.
  virtual void lineTo(int x, int y) = 0;
};

// One open dialog, as its handler sees it. Ids are those of the dialog's template.
class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // The whole text of an edit field, as the bytes the logic set or the user typed: a text
  // set by setText comes back byte for byte while the user has not changed what it shows.
  virtual std::string text(int id) const = 0;
  // The logic never sets a text longer than the field's limit.
  virtual void setText(int id, std::string_view text) = 0;
  // Edit field `id` takes at most `limit` characters (bytes of the logic's text) from the
  // user: typing stops there and a pasted text is cut to it.
  virtual void setTextLimit(int id, int limit) = 0;
  virtual void setEnabled(int id, bool enabled) = 0;

  // List boxes: rows stay where they are inserted and are never sorted.
  virtual void resetList(int id) = 0;
  // Inserts `row` at `position`, 0 to the current row count.
  virtual void insertRow(int id, int position, std::string_view row) = 0;

  // Runs command `id` of this dialog at once, inside the caller.
  virtual void sendCommand(int id) = 0;
  // Queues command `id`, to run after the current handler call has returned.
  virtual void postCommand(int id) = 0;

  // Ends the dialog; its modal run returns `result`. Nothing more reaches the handler.
  virtual void close(int result) = 0;

  // Makes the named icon resource the window's icon.
  virtual void setIcon(std::string_view name) = 0;

  // The drawing surface of control `id`, valid while the dialog is open.
  virtual DrawingSurface& surface(int id) = 0;

  // Runs `work` on a thread of its own and keeps the window's event loop running until it
  // has returned: the dialog repaints, relayouts and resizes meanwhile, and its commands,
  // paint and close requests reach the handler as usual (the handler must start no other
  // step then). `work` touches nothing of the dialog. When it lasts longer than half a
  // second a small progress window of its own, titled `title`, shows a bar following
  // `progress` and, unless `progress` is not cancellable, a Cancel button that cancels
  // it; the window goes when the work ends.
  // Returns once the work has returned: true unless `progress` was cancelled by then.
  virtual bool runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) = 0;

  // The dialog has computed a spectrum. A backend with a spectrum view calls `make` at
  // once and shows the result there (now, or when the view is opened); others ignore it,
  // so the copy is made only where it is shown.
  virtual void spectrumComputed(const std::function<SpectrumViewData()>& make) { (void)make; }
};

// What a dialog does with the platform's requests. Each call returns whether it handled
// the request, where the platform cares.
class DialogHandler {
 public:
  virtual ~DialogHandler() = default;

  // The dialog has been built from its template and is not yet shown. True gives the
  // focus to the first control with a tab stop.
  virtual bool onInit(DialogHost& host) = 0;
  // A command: a control's id (a click), or one the dialog sent or posted to itself.
  // False for every id the dialog does not handle.
  virtual bool onCommand(DialogHost& host, int id) = 0;
  // A paint request. The platform paints the dialog as usual afterwards; the handler may
  // only post commands here, not draw.
  virtual void onPaint(DialogHost& host) = 0;
  // A close request (title bar, system menu).
  virtual void onClose(DialogHost& host) = 0;
};

struct FileFilter {
  std::string_view label;    // "Data Files (*.dat)"
  std::string_view pattern;  // "*.dat"
};

// Process-wide services: modal dialogs, message boxes, the file chooser, the wait cursor.
class ProcessServices {
 public:
  virtual ~ProcessServices() = default;

  // Builds a dialog from `dialog`, runs it modally with no owner window until its handler
  // closes it, and returns the result given to DialogHost::close; -1 when the dialog could
  // not be created.
  virtual int runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) = 0;

  // A modal message box with no owner, the platform's default caption, no icon and one OK
  // button; returns once the user has pressed OK.
  virtual void showMessage(std::string_view text) = 0;

  // The open-file dialog, owned by `owner`. `path` comes in holding the current path and,
  // when the user confirms a file, goes out holding that file's full path; true then.
  // False when the user cancelled, `path` unchanged. `mustExist` refuses a file that does
  // not exist. `filters` are offered in order, the first selected at the start.
  virtual bool chooseFile(DialogHost& owner, std::string& path, bool mustExist,
                          std::span<const FileFilter> filters) = 0;

  // Shows the wait cursor, keeping the cursor shown before; endWait shows that one again.
  // Calls nest.
  virtual void beginWait() = 0;
  virtual void endWait() = 0;
};

// The wait cursor for the lifetime of a scope.
class WaitCursor {
 public:
  explicit WaitCursor(ProcessServices& services) : services_(services) { services_.beginWait(); }
  ~WaitCursor() { services_.endWait(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  ProcessServices& services_;
};

}  // namespace tavelo::ui
