#include "ui/win32/win32_dialog.h"

#include <string>

namespace tavelo::ui {

int Win32Dialog::run(int id) {
  const INT_PTR result =
      ::DialogBoxParamA(instance_, MAKEINTRESOURCEA(id), nullptr, &procedure, reinterpret_cast<LPARAM>(this));
  surfaces_.clear();
  window_ = nullptr;
  return static_cast<int>(result);
}

INT_PTR CALLBACK Win32Dialog::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<Win32Dialog*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    dialog->window_ = window;
    dialog->closed_ = false;
  }
  auto* dialog = reinterpret_cast<Win32Dialog*>(::GetWindowLongPtrA(window, DWLP_USER));
  if (!dialog || dialog->closed_) return FALSE;
  const INT_PTR answer = dialog->handle(message, wParam);
  // A handler call draws with contexts it gives back before it returns.
  for (auto& [id, surface] : dialog->surfaces_) surface->release();
  return answer;
}

INT_PTR Win32Dialog::handle(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG: return handler_.onInit(*this) ? TRUE : FALSE;
    // The id is the low word; the notification code in the high word does not matter.
    case WM_COMMAND: return handler_.onCommand(*this, LOWORD(wParam)) ? TRUE : FALSE;
    // The platform paints the dialog as usual afterwards.
    case WM_PAINT: handler_.onPaint(*this); return FALSE;
    // Handled, so the dialog manager turns it into no IDCANCEL command of its own.
    case WM_CLOSE: handler_.onClose(*this); return TRUE;
    default: return FALSE;
  }
}

std::string Win32Dialog::text(int id) const {
  const HWND control = ::GetDlgItem(window_, id);
  const int length = control ? ::GetWindowTextLengthA(control) : 0;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const UINT copied = ::GetDlgItemTextA(window_, id, text.data(), length + 1);
  text.resize(copied);
  return text;
}

void Win32Dialog::setText(int id, std::string_view text) { ::SetDlgItemTextA(window_, id, std::string(text).c_str()); }

void Win32Dialog::setTextLimit(int id, int limit) {
  // Limits what the user types or pastes; a text set by the dialog is not limited.
  if (limit >= 0) ::SendDlgItemMessageA(window_, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

void Win32Dialog::setEnabled(int id, bool enabled) {
  ::EnableWindow(::GetDlgItem(window_, id), enabled ? TRUE : FALSE);
}

void Win32Dialog::resetList(int id) { ::SendDlgItemMessageA(window_, id, LB_RESETCONTENT, 0, 0); }

void Win32Dialog::insertRow(int id, int position, std::string_view row) {
  const std::string text(row);
  ::SendDlgItemMessageA(window_, id, LB_INSERTSTRING, static_cast<WPARAM>(position),
                        reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32Dialog::sendCommand(int id) { ::SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void Win32Dialog::postCommand(int id) { ::PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void Win32Dialog::close(int result) {
  closed_ = true;
  ::EndDialog(window_, result);
}

void Win32Dialog::setIcon(std::string_view name) {
  const HICON icon = ::LoadIconA(instance_, std::string(name).c_str());
  if (icon) ::SetClassLongPtrA(window_, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
}

DrawingSurface& Win32Dialog::surface(int id) {
  std::unique_ptr<Win32Surface>& surface = surfaces_[id];
  if (!surface) surface = std::make_unique<Win32Surface>(::GetDlgItem(window_, id));
  return *surface;
}

}  // namespace tavelo::ui
