#include "ui/window_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tavelo {

std::string windowModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / kWindowModuleFromProgram).lexically_normal().string();
}

WindowModuleLoad openWindowModule(const std::string& path) {
  // Every symbol at once: a module that does not fit the program is refused here, with
  // the name of what is missing, rather than ending the run halfway through.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return {nullptr, why != nullptr ? why : path + ": cannot be opened"};
  }
  using Entry = const WindowModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kWindowModuleEntry));
  const WindowModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->interface != kWindowModuleInterface) {
    // Left open: a module's static objects may not expect to be unloaded.
    return {nullptr, path + ": a window module of another build"};
  }
  return {module, {}};
}

const WindowModuleLoad& windowModule() {
  static const WindowModuleLoad load = [] {
    const std::string path = windowModulePath();
    if (path.empty()) return WindowModuleLoad{nullptr, "the program's own folder is not known"};
    return openWindowModule(path);
  }();
  return load;
}

}  // namespace tavelo
