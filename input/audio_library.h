#pragma once

// The audio library's functions, opened at the first audio input rather than at start-up:
// a run of text files maps neither the library nor its codecs.

#include <sndfile.h>

#include <string>

namespace tavelo {

struct AudioLibrary {
  SNDFILE* (*openVirtual)(SF_VIRTUAL_IO*, int, SF_INFO*, void*) = nullptr;
  int (*close)(SNDFILE*) = nullptr;
  const char* (*errorText)(SNDFILE*) = nullptr;
  int (*error)(SNDFILE*) = nullptr;
  int (*command)(SNDFILE*, int, void*, int) = nullptr;
  sf_count_t (*readFramesDouble)(SNDFILE*, double*, sf_count_t) = nullptr;
};

// The shared object's name, of the library's ABI this build was written against.
inline constexpr const char* kAudioLibraryName = "libsndfile.so.1";

struct AudioLibraryLoad {
  const AudioLibrary* library = nullptr;  // null when it cannot be opened
  std::string problem;                    // then the loader's reason, in one line
};

// Opens `name` and finds every function; the library stays open for the process.
AudioLibraryLoad openAudioLibrary(const char* name);

// The library of kAudioLibraryName, opened once, at the first call.
const AudioLibraryLoad& audioLibrary();

}  // namespace tavelo
