#pragma once

// The program's side of the window's module (ui/window_module.h): found beside the
// program and opened the first time a window or a PNG picture is asked for, never before.

#include <string>

#include "ui/window_module.h"

namespace tavelo {

// The opened module, or why there is none (the system's own words: a file that is not
// there, a library it needs that is missing, a module of another build).
struct WindowModuleLoad {
  const WindowModule* module = nullptr;
  std::string problem;  // empty when module is set
};

// The module of this program, opened at the first call (from any thread; the later
// calls wait for the first and give its result).
const WindowModuleLoad& windowModule();

// Opens the module at `path` and checks that it was made for this program's interface.
WindowModuleLoad openWindowModule(const std::string& path);

// Where this program's module lies: kWindowModuleFromProgram from the folder of the
// program's own file; empty when the system does not say where that is.
std::string windowModulePath();

}  // namespace tavelo
