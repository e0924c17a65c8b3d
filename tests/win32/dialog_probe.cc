// A helper of the tests under Wine: looks at Tavelo's running window from another process
// through the Win32 API, as only the window's own system can see it.
//
//   dialog_probe wait SECONDS     until the main window "Tavelo" exists
//   dialog_probe layout           checks the main window against template 1
//   dialog_probe text ID          the text of control ID
//   dialog_probe rows ID          the rows of list box ID, one a line
//   dialog_probe enabled ID       1 or 0
//   dialog_probe limit ID         the most characters the edit field ID takes from the user
//   dialog_probe centre ID        the screen position of the control's centre: X Y
//   dialog_probe rect ID          the control's client area on the screen: X Y W H
//   dialog_probe message SECONDS  waits for a message box, prints "CAPTION|TEXT" and
//                                 presses its OK button
//
// Exit status 0 on success, 1 on a mismatch or when the window is not found in time.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <windows.h>

#include "resources/dialog_templates.h"

namespace {

using namespace tavelo::resources;

// The text of a message box sits in a static control of this id.
constexpr int kMessageTextId = 0xFFFF;

HWND mainWindow() { return ::FindWindowA("#32770", "Tavelo"); }

std::string windowText(HWND window) {
  char text[2048] = {};
  ::SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string className(HWND window) {
  char name[256] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

HWND waitFor(HWND (*find)(), double seconds) {
  for (int waited = 0; waited <= seconds * 10; ++waited) {
    if (const HWND window = find()) return window;
    ::Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK findMessageBox(HWND window, LPARAM found) {
  if (className(window) == "#32770" && window != mainWindow() && ::IsWindowVisible(window) &&
      ::GetDlgItem(window, kMessageTextId)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

HWND messageBox() {
  HWND found = nullptr;
  ::EnumWindows(&findMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The dialog font's base units, measured here as the dialog manager measures them: the
// average width of the 52 letters, rounded, and the font's height. (MapDialogRect does
// not work on another process's dialog.)
SIZE baseUnits(const DialogTemplate& dialog) {
  const HDC screen = ::GetDC(nullptr);
  const HFONT font =
      ::CreateFontA(-::MulDiv(dialog.fontPoints, ::GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, std::string(dialog.fontName).c_str());
  const HGDIOBJ earlier = ::SelectObject(screen, font);
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(screen, &metrics);
  SIZE letters{};
  ::GetTextExtentPoint32A(screen, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  ::SelectObject(screen, earlier);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

// A rectangle in dialog units, in pixels: a quarter of the average width across, an
// eighth of the height down, the position and the size each rounded on its own.
RECT pixels(SIZE base, int x, int y, int width, int height) {
  const int left = ::MulDiv(x, base.cx, 4);
  const int top = ::MulDiv(y, base.cy, 8);
  return {left, top, left + ::MulDiv(width, base.cx, 4), top + ::MulDiv(height, base.cy, 8)};
}

// A row of a list box in another process: the wide form is the one passed across whole.
std::string listRow(HWND list, int index) {
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.data()));
  char row[4096] = {};
  ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, row, sizeof row, nullptr, nullptr);
  return row;
}

struct Checker {
  int failures = 0;
  void expect(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::printf("MISMATCH %s\n", what.c_str());
  }
};

std::string describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string_view expectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::pushButton: return "Button";
    case ControlKind::listBox: return "ListBox";
    case ControlKind::editField: return "Edit";
    default: return "Static";
  }
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

void checkControl(Checker& check, HWND dialog, SIZE base, HWND window, const Control& control) {
  const std::string name = "control " + std::to_string(control.id) + " \"" + std::string(control.caption) + "\": ";
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  const auto has = [style](LONG bits) { return (style & bits) == bits; };
  check.expect(sameName(className(window), expectedClass(control.kind)), name + "class " + className(window));
  check.expect((::GetDlgCtrlID(window) & 0xFFFF) == (control.id & 0xFFFF),
               name + "id " + std::to_string(::GetDlgCtrlID(window)));

  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  const RECT expected = pixels(base, control.x, control.y, control.width, control.height);
  check.expect(::EqualRect(&rect, &expected), name + "at " + describe(rect) + ", template gives " + describe(expected));

  if (control.kind == ControlKind::pushButton || control.kind == ControlKind::label)
    check.expect(windowText(window) == control.caption, name + "text \"" + windowText(window) + "\"");
  check.expect(has(WS_TABSTOP) == ((control.styles & kTabStop) != 0), name + "tab stop");
  // The dialog manager draws a template's border of an edit field or a list box as a
  // sunken client edge. (Whether the scroll bar shows depends on the rows.)
  const bool border = has(WS_BORDER) || (::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
  check.expect(border == ((control.styles & kBorder) != 0), name + "border");
  switch (control.kind) {
    case ControlKind::pushButton:
      check.expect((style & 0x0F) == BS_PUSHBUTTON, name + "not a plain push button");
      break;
    case ControlKind::label: {
      const LONG align = control.styles & kAlignRight ? SS_RIGHT : control.styles & kAlignCentre ? SS_CENTER : SS_LEFT;
      check.expect((style & SS_TYPEMASK) == align, name + "alignment");
      break;
    }
    case ControlKind::listBox:
      check.expect(has(LBS_NOINTEGRALHEIGHT), name + "height rounded to rows");
      check.expect(!has(LBS_SORT), name + "sorted");
      break;
    case ControlKind::editField:
      check.expect(has(ES_READONLY) == ((control.styles & kReadOnly) != 0), name + "read-only");
      check.expect(!has(ES_AUTOHSCROLL) && !has(ES_MULTILINE) && (style & 3) == ES_LEFT,
                   name + "not a single-line left-aligned field without scrolling");
      break;
    case ControlKind::icon: break;
  }
}

int layout(HWND dialog) {
  Checker check;
  const DialogTemplate& main = mainDialog();
  const LONG style = ::GetWindowLongA(dialog, GWL_STYLE);
  check.expect((style & WS_CAPTION) == WS_CAPTION, "dialog: no title bar");
  check.expect((style & WS_SYSMENU) != 0, "dialog: no system menu");
  check.expect((style & WS_MINIMIZEBOX) != 0, "dialog: no minimize box");
  check.expect((style & WS_MAXIMIZEBOX) == 0, "dialog: a maximize box");
  check.expect((style & WS_THICKFRAME) == 0, "dialog: a sizing border");
  check.expect(windowText(dialog) == main.caption, "dialog: caption " + windowText(dialog));

  RECT client{};
  ::GetClientRect(dialog, &client);
  const SIZE base = baseUnits(main);
  const RECT expected = pixels(base, 0, 0, main.width, main.height);
  check.expect(::EqualRect(&client, &expected),
               "dialog: client " + describe(client) + ", template gives " + describe(expected));

  // The children in creation order, which is the template's order.
  HWND child = ::GetWindow(dialog, GW_CHILD);
  for (const Control& control : main.controls) {
    check.expect(child != nullptr, "control " + std::to_string(control.id) + " missing");
    if (!child) break;
    checkControl(check, dialog, base, child, control);
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
  check.expect(child == nullptr, "more controls than the template has");
  std::printf("%d controls checked, %d mismatches\n", static_cast<int>(main.controls.size()), check.failures);
  return check.failures == 0 ? 0 : 1;
}

RECT clientOnScreen(HWND control) {
  RECT rect{};
  ::GetClientRect(control, &rect);
  ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int message(double seconds) {
  const HWND box = waitFor(&messageBox, seconds);
  if (!box) {
    std::printf("no message box\n");
    return 1;
  }
  std::printf("%s|%s\n", windowText(box).c_str(), windowText(::GetDlgItem(box, kMessageTextId)).c_str());
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view verb = argc > 1 ? argv[1] : "";
  const double number = argc > 2 ? std::atof(argv[2]) : 10.0;
  if (verb == "message") return message(number);
  const HWND dialog = waitFor(&mainWindow, verb == "wait" ? number : 10.0);
  if (!dialog) {
    std::printf("no window \"Tavelo\"\n");
    return 1;
  }
  if (verb == "wait") return 0;
  if (verb == "layout") return layout(dialog);

  const HWND control = ::GetDlgItem(dialog, static_cast<int>(number));
  if (!control) {
    std::printf("no control %s\n", argc > 2 ? argv[2] : "");
    return 1;
  }
  if (verb == "text") {
    std::printf("%s\n", windowText(control).c_str());
  } else if (verb == "rows") {
    const LRESULT count = ::SendMessageA(control, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < static_cast<int>(count); ++i) std::printf("%s\n", listRow(control, i).c_str());
  } else if (verb == "enabled") {
    std::printf("%d\n", ::IsWindowEnabled(control) ? 1 : 0);
  } else if (verb == "limit") {
    std::printf("%ld\n", static_cast<long>(::SendMessageA(control, EM_GETLIMITTEXT, 0, 0)));
  } else if (verb == "centre" || verb == "rect") {
    const RECT r = clientOnScreen(control);
    if (verb == "centre")
      std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    else
      std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  } else {
    std::printf("unknown request %s\n", argv[1]);
    return 1;
  }
  return 0;
}
