#include "resources/win32/resource_script.h"

#include <string>
#include <vector>

namespace tavelo::resources {
namespace {

// A string literal of a resource script: a double quote is doubled.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += " | ";
    out += name;
  }
  return out;
}

std::string dialogStyle(std::uint32_t styles) {
  std::vector<std::string_view> names;
  if (styles & kPopup) names.push_back("WS_POPUP");
  if (styles & kVisible) names.push_back("WS_VISIBLE");
  if (styles & kTitleBar) names.push_back("WS_CAPTION");
  if (styles & kSystemMenu) names.push_back("WS_SYSMENU");
  if (styles & kMinimizeBox) names.push_back("WS_MINIMIZEBOX");
  if (styles & kModalFrame) names.push_back("DS_MODALFRAME");
  if (styles & kSystemModal) names.push_back("DS_SYSMODAL");
  return joined(names);
}

// The window class and style of one control. What the template does not list is absent
// on purpose: no ES_AUTOHSCROLL, no LBS_SORT, no BS_DEFPUSHBUTTON, no notifications.
std::string_view controlClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::pushButton: return "Button";
    case ControlKind::label:
    case ControlKind::icon: return "Static";
    case ControlKind::listBox: return "ListBox";
    case ControlKind::editField: return "Edit";
  }
  return "Static";
}

std::string controlStyle(const Control& control) {
  std::vector<std::string_view> names;
  switch (control.kind) {
    case ControlKind::pushButton: names.push_back("BS_PUSHBUTTON"); break;
    case ControlKind::label:
      names.push_back(control.styles & kAlignRight    ? "SS_RIGHT"
                      : control.styles & kAlignCentre ? "SS_CENTER"
                                                      : "SS_LEFT");
      break;
    case ControlKind::icon: names.push_back("SS_ICON"); break;
    case ControlKind::listBox:
      if (control.styles & kExactHeight) names.push_back("LBS_NOINTEGRALHEIGHT");
      break;
    case ControlKind::editField:
      names.push_back("ES_LEFT");
      if (control.styles & kReadOnly) names.push_back("ES_READONLY");
      break;
  }
  names.push_back("WS_CHILD");
  names.push_back("WS_VISIBLE");
  if (control.styles & kBorder) names.push_back("WS_BORDER");
  if (control.styles & kVerticalScroll) names.push_back("WS_VSCROLL");
  if (control.styles & kTabStop) names.push_back("WS_TABSTOP");
  return joined(names);
}

std::string numbers(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) {
    if (!out.empty()) out += ", ";
    out += std::to_string(value);
  }
  return out;
}

}  // namespace

std::string dialogResource(const DialogTemplate& dialog) {
  std::string out =
      std::to_string(dialog.id) + " DIALOG " + numbers({dialog.x, dialog.y, dialog.width, dialog.height}) + "\r\n";
  out += "STYLE " + dialogStyle(dialog.styles) + "\r\n";
  if (dialog.styles & kTitleBar) out += "CAPTION " + quoted(dialog.caption) + "\r\n";
  out += "FONT " + std::to_string(dialog.fontPoints) + ", " + quoted(dialog.fontName) + "\r\n";
  out += "BEGIN\r\n";
  for (const Control& control : dialog.controls) {
    out += "  CONTROL " + quoted(control.caption) + ", " + std::to_string(control.id) + ", " +
           quoted(controlClass(control.kind)) + ", " + controlStyle(control) + ", " +
           numbers({control.x, control.y, control.width, control.height}) + "\r\n";
  }
  out += "END\r\n";
  return out;
}

std::string resourceScript(std::span<const DialogTemplate* const> dialogs, std::string_view iconFile) {
  std::string out = "// Written by make_resources from the template data; do not edit.\r\n";
  out += "#include <windows.h>\r\n\r\n";
  out += std::string(kIconName) + " ICON " + quoted(iconFile) + "\r\n";
  for (const DialogTemplate* dialog : dialogs) out += "\r\n" + dialogResource(*dialog);
  return out;
}

}  // namespace tavelo::resources
