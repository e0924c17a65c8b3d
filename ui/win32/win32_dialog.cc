/*
 * Runs a modal dialog, hands its messages to the handler and keeps it responsive while a step
 * works on another thread. run() blocks in the dialog manager's loop; procedure() finds the object
 * through the window's user data, and handle() sorts the messages by kind. runStep() pumps
 * messages itself until the worker's kStepEnded has come back through procedure() and handle(),
 * which sets the flag the pump waits on. That flag and the progress window are touched by the
 * dialog's thread alone.
 */
#include "ui/win32/win32_dialog.h"

#include <string>

#include <commctrl.h>

namespace tavelo::ui {

int Win32Dialog::run(int id) {
  const INT_PTR result =
      ::DialogBoxParamA(instance_, MAKEINTRESOURCEA(id), nullptr, &procedure, reinterpret_cast<LPARAM>(this));
  // The surfaces are bound to controls that went with the dialog; another run must make its own.
  surfaces_.clear();
  window_ = nullptr;
  return static_cast<int>(result);
}

INT_PTR CALLBACK Win32Dialog::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Only WM_INITDIALOG brings the pointer given to DialogBoxParamA, so it is stored in the
    // window for every later message.
    auto* dialog = reinterpret_cast<Win32Dialog*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    dialog->window_ = window;
    dialog->closed_ = false;
  }
  auto* dialog = reinterpret_cast<Win32Dialog*>(::GetWindowLongPtrA(window, DWLP_USER));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no pointer yet; those after
  // close() must no longer reach the handler.
  if (!dialog || dialog->closed_) return FALSE;
  const INT_PTR answer = dialog->handle(message, wParam);
  // A handler call draws with contexts it gives back before it returns.
  for (auto& [id, surface] : dialog->surfaces_) surface->release();
  return answer;
}

namespace {

constexpr DWORD kProgressDelayMs = 500;
constexpr DWORD kProgressRefreshMs = 50;
constexpr int kBarSteps = 1000;
constexpr int kCancelId = 2;
constexpr const char* kProgressClass = "TaveloStepProgress";

// Lives on runStep()'s stack together with the work it points to, which is why runStep() waits for
// the thread to end before it returns.
struct StepStart {
  const std::function<void()>* work;
  HWND dialog;
};

DWORD WINAPI stepThread(LPVOID parameter) {
  const StepStart start = *static_cast<const StepStart*>(parameter);
  (*start.work)();
  ::PostMessageA(start.dialog, Win32Dialog::kStepEnded, 0, 0);
  return 0;
}

// The progress window's procedure: its Cancel button cancels the step it was made for.
LRESULT CALLBACK progressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_COMMAND && LOWORD(wParam) == kCancelId) {
    if (auto* progress = reinterpret_cast<StepProgress*>(::GetWindowLongPtrA(window, GWLP_USERDATA))) {
      progress->cancel();
      ::EnableWindow(::GetDlgItem(window, kCancelId), FALSE);
    }
    return 0;
  } else if (message == WM_CLOSE) {
    return 0;  // it goes when the step ends
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

HWND makeProgressWindow(HINSTANCE instance, HWND owner, std::string_view title, StepProgress& progress) {
  // A window class is registered once per process; a failed registration leaves this false, so the
  // next step tries again.
  static bool registered = false;
  if (!registered) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    WNDCLASSA kind{};
    kind.lpfnWndProc = &progressProcedure;
    kind.hInstance = instance;
    kind.hCursor = ::LoadCursorA(nullptr, IDC_APPSTARTING);
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    kind.lpszClassName = kProgressClass;
    registered = ::RegisterClassA(&kind) != 0;
  }
  // The wanted client area. AdjustWindowRect grows it by the border and caption, moving left and
  // top below 0, so the window's size is taken as the differences of the edges.
  RECT frame{0, 0, 300, 90};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  ::AdjustWindowRect(&frame, style, FALSE);
  RECT dialog{};
  ::GetWindowRect(owner, &dialog);
  const HWND window = ::CreateWindowExA(WS_EX_TOOLWINDOW, kProgressClass, std::string(title).c_str(), style,
                                        dialog.left + 40, dialog.top + 40, frame.right - frame.left,
                                        frame.bottom - frame.top, owner, nullptr, instance, &progress);
  if (!window) return nullptr;
  const HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  const HWND bar = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 12, 14, 276, 20, window,
                                     reinterpret_cast<HMENU>(1), instance, nullptr);
  ::SendMessageA(bar, PBM_SETRANGE32, 0, kBarSteps);
  if (!progress.cancellable()) return window;
  const HWND cancel = ::CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 208,
                                        50, 80, 26, window, reinterpret_cast<HMENU>(kCancelId), instance, nullptr);
  ::SendMessageA(cancel, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return window;
}

// A negative fraction means the step cannot measure itself; otherwise 0.25 puts the bar at 250 of
// its 1000 steps.
void refreshProgressWindow(HWND window, const StepProgress& progress) {
  const HWND bar = ::GetDlgItem(window, 1);
  const double fraction = progress.fraction();
  if (fraction < 0.0) {
    // No measure: the bar shows that work goes on.
    const LONG_PTR style = ::GetWindowLongPtrA(bar, GWL_STYLE);
    // Refreshes come about every 50 ms, so the style is tested to start the marquee once.
    if (!(style & PBS_MARQUEE)) {
      ::SetWindowLongPtrA(bar, GWL_STYLE, style | PBS_MARQUEE);
      ::SendMessageA(bar, PBM_SETMARQUEE, TRUE, 30);
    }
    return;
  }
  ::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(fraction * kBarSteps), 0);
}

}  // namespace

// Returns false when the step was cancelled, whether or not a thread could be made. Cancelling
// only marks the progress object: the work has to return by itself, and the pump goes on until it
// does.
bool Win32Dialog::runStep(std::string_view title, StepProgress& progress, const std::function<void()>& work) {
  stepEnded_ = false;
  StepStart start{&work, window_};
  DWORD threadId = 0;
  const HANDLE thread = ::CreateThread(nullptr, 0, &stepThread, &start, 0, &threadId);
  if (!thread) {
    // No thread to be had: the work runs here, the window still until it ends.
    work();
    return !progress.cancelled();
  }
  const DWORD begun = ::GetTickCount();
  HWND progressWindow = nullptr;
  // The dialog's own messages go on: the dialog manager's modal loop is ours meanwhile.
  while (!stepEnded_) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kProgressRefreshMs, QS_ALLINPUT);
    MSG message;
    // The queue is drained completely, because the wait above wakes for new input and not for
    // messages it has already reported.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Ends the dialog's loop once the step is over.
        ::PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      // IsDialogMessageA dispatches what it accepts, so such a message must not be dispatched
      // again below. The progress window is asked first so that the keyboard works on its Cancel
      // button.
      if (progressWindow && ::IsDialogMessageA(progressWindow, &message)) continue;
      if (window_ && ::IsDialogMessageA(window_, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    // Quick steps never flash a window. The unsigned difference stays right when the tick count
    // wraps: from 0xFFFFFF00 to 0x00000100 is 512 ms.
    if (!progressWindow && !stepEnded_ && ::GetTickCount() - begun >= kProgressDelayMs)
      progressWindow = makeProgressWindow(instance_, window_, title, progress);
    if (progressWindow) refreshProgressWindow(progressWindow, progress);
  }
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  if (progressWindow) ::DestroyWindow(progressWindow);
  return !progress.cancelled();
}

// TRUE tells the dialog manager that the message is dealt with; for WM_INITDIALOG it lets the
// manager set the first focus.
INT_PTR Win32Dialog::handle(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG: return handler_.onInit(*this) ? TRUE : FALSE;
    // The id is the low word; the notification code in the high word does not matter.
    case WM_COMMAND: return handler_.onCommand(*this, LOWORD(wParam)) ? TRUE : FALSE;
    // The platform paints the dialog as usual afterwards.
    case WM_PAINT: handler_.onPaint(*this); return FALSE;
    // Handled, so the dialog manager turns it into no IDCANCEL command of its own.
    case WM_CLOSE: handler_.onClose(*this); return TRUE;
    case kStepEnded: stepEnded_ = true; return TRUE;
    default: return FALSE;
  }
}

// The buffer has one character more than the text for the closing NUL, which the resize then cuts
// off: "hello" needs 6 and keeps 5. A missing control gives an empty string.
std::string Win32Dialog::text(int id) const {
  const HWND control = ::GetDlgItem(window_, id);
  const int length = control ? ::GetWindowTextLengthA(control) : 0;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const UINT copied = ::GetDlgItemTextA(window_, id, text.data(), length + 1);
  text.resize(copied);
  return text;
}

// The copy supplies the closing NUL that a string_view need not have.
void Win32Dialog::setText(int id, std::string_view text) { ::SetDlgItemTextA(window_, id, std::string(text).c_str()); }

void Win32Dialog::setTextLimit(int id, int limit) {
  // Limits what the user types or pastes; a text set by the dialog is not limited.
  if (limit >= 0) ::SendDlgItemMessageA(window_, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void Win32Dialog::setEnabled(int id, bool enabled) {
  ::EnableWindow(::GetDlgItem(window_, id), enabled ? TRUE : FALSE);
}

void Win32Dialog::resetList(int id) { ::SendDlgItemMessageA(window_, id, LB_RESETCONTENT, 0, 0); }

// The list box puts the row at the given position without sorting; -1 appends it.
void Win32Dialog::insertRow(int id, int position, std::string_view row) {
  const std::string text(row);
  ::SendDlgItemMessageA(window_, id, LB_INSERTSTRING, static_cast<WPARAM>(position),
                        reinterpret_cast<LPARAM>(text.c_str()));
}

// The handler has run by the time this returns, unlike postCommand(), which only queues the
// command.
void Win32Dialog::sendCommand(int id) { ::SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void Win32Dialog::postCommand(int id) { ::PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// The flag goes up first, so messages sent while the dialog is being ended no longer reach the
// handler.
void Win32Dialog::close(int result) {
  closed_ = true;
  ::EndDialog(window_, result);
}

// The icon belongs to the window class, not to this window alone; an unknown name leaves the old
// one.
void Win32Dialog::setIcon(std::string_view name) {
  const HICON icon = ::LoadIconA(instance_, std::string(name).c_str());
  if (icon) ::SetClassLongPtrA(window_, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
}

// Made at the first request and kept, so the reference stays valid until run() ends.
DrawingSurface& Win32Dialog::surface(int id) {
  std::unique_ptr<Win32Surface>& surface = surfaces_[id];
  if (!surface) surface = std::make_unique<Win32Surface>(::GetDlgItem(window_, id));
  return *surface;
}

}  // namespace tavelo::ui
