#pragma once

// Whether the environment names a display for the window (or a platform that needs none,
// such as QT_QPA_PLATFORM=offscreen). The toolkit ends the process when it finds none,
// so the window looks first; the program looks before it opens the window's module, so
// that a session without a display maps no toolkit library to say so.

#include <cstdlib>

namespace tavelo::ui {

inline bool displayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace tavelo::ui
