// A window module as another build of Tavelo would make it: its table says another
// interface, and it has nothing to run. The program must refuse it before calling it.

#include "ui/window_module.h"

extern "C" __attribute__((visibility("default"))) const tavelo::WindowModule* tavelo_window_module() {
  static const tavelo::WindowModule module{
      tavelo::kWindowModuleInterface + 1, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &module;
}
