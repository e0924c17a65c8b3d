/*
 * Maps the audio library at run time and fills a table of function pointers by symbol name, so
 * that a caller gets either a complete table or a one-line problem. The shared load runs once per
 * process, and its result, good or bad, is what later calls get.
 */
#include "input/audio_library.h"

#include <dlfcn.h>

#include <memory>
#include <new>

namespace tavelo {
namespace {

template <typename Function>
bool find(void* handle, const char* symbol, Function& into) {
  into = reinterpret_cast<Function>(dlsym(handle, symbol));
  return into != nullptr;
}

}  // namespace

AudioLibraryLoad openAudioLibrary(const char* name) {
  AudioLibraryLoad load;
  // RTLD_NOW binds the library's functions here, so one with unresolved references fails now
  // rather than in the middle of a read.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    load.problem = why != nullptr ? why : std::string(name) + ": cannot be opened";
    return load;
  }
  // Kept for the process, as the handle is: the library may be asked again by a later input.
  auto library = std::unique_ptr<AudioLibrary>(new (std::nothrow) AudioLibrary);
  if (!library) {
    load.problem = "Could not allocate memory.";
    return load;
  }
  const char* missing = nullptr;
  const auto need = [&](const char* symbol, auto& into) {
    // Once one symbol is absent the rest are not looked up, so the message names the first.
    if (missing == nullptr && !find(handle, symbol, into)) missing = symbol;
  };
  need("sf_open_virtual", library->openVirtual);
  need("sf_close", library->close);
  need("sf_strerror", library->errorText);
  need("sf_error", library->error);
  need("sf_command", library->command);
  need("sf_readf_double", library->readFramesDouble);
  if (missing != nullptr) {
    load.problem = std::string(name) + ": has no " + missing;
    return load;
  }
  load.library = library.release();
  return load;
}

const AudioLibraryLoad& audioLibrary() {
  static const AudioLibraryLoad load = openAudioLibrary(kAudioLibraryName);
  return load;
}

}  // namespace tavelo
