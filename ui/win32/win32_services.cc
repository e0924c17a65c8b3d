#include "ui/win32/win32_services.h"

#include <string>

#include <commdlg.h>

#include "base/limits.h"
#include "ui/win32/win32_dialog.h"

namespace tavelo::ui {
namespace {

// The filter list of the open-file dialog: label and pattern of each pair NUL-terminated,
// the list ended by one more NUL.
std::string filterList(std::span<const FileFilter> filters) {
  std::string list;
  for (const FileFilter& filter : filters) {
    list.append(filter.label).push_back('\0');
    list.append(filter.pattern).push_back('\0');
  }
  list.push_back('\0');
  return list;
}

}  // namespace

int Win32Services::runDialog(const resources::DialogTemplate& dialog, DialogHandler& handler) {
  Win32Dialog window(instance_, handler);
  return window.run(dialog.id);
}

void Win32Services::showMessage(std::string_view text) {
  // No owner, no caption of our own (the system's default), no icon, one OK button.
  ::MessageBoxA(nullptr, std::string(text).c_str(), nullptr, MB_OK);
}

bool Win32Services::chooseFile(DialogHost& owner, std::string& path, bool mustExist,
                               std::span<const FileFilter> filters) {
  // The dialog's buffer holds a path field's 299 characters; a longer path cannot be its
  // starting point and is not cut into another file's name.
  char file[kPathCapacity] = {};
  if (path.size() < sizeof file) path.copy(file, path.size());
  const std::string filterText = filterList(filters);

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<Win32Dialog&>(owner).window();
  dialog.lpstrFilter = filterText.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  // No file-title buffer: the chosen file comes back as its full path alone.
  dialog.Flags = mustExist ? OFN_FILEMUSTEXIST : 0;
  if (!::GetOpenFileNameA(&dialog)) return false;
  path = file;
  return true;
}

void Win32Services::beginWait() { earlierCursors_.push_back(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))); }

void Win32Services::endWait() {
  if (earlierCursors_.empty()) return;
  ::SetCursor(earlierCursors_.back());
  earlierCursors_.pop_back();
}

}  // namespace tavelo::ui
