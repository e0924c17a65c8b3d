#pragma once

// The whole content of an input, read once into memory: a regular file, or anything else
// that can be read to its end (a pipe, a FIFO, a terminal, /dev/stdin, process
// substitution, /dev/null), so that every later pass sees the same bytes. Opened as the
// input file is (input_file_platform.h): never created, a folder or a device that never
// ends (/dev/zero) refused. Read in binary; no line rule is applied here. Never throws.

#include <cstddef>
#include <limits>
#include <string>

namespace tavelo {

struct WholeFile {
  enum class Status {
    kRead,
    kNotOpened,  // missing, refused by the system, a folder, a device that never ends,
                 // an empty path or one holding a NUL
    kReadError,  // the system failed part-way
    kNoMemory,   // "Could not allocate memory.": no room, or more than the limit
  };
  Status status = Status::kNotOpened;
  std::string bytes;  // the content, when read; empty otherwise
};

inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// `maxBytes` bounds what may be held; a longer input is kNoMemory (tests lower it).
WholeFile readWholeFile(const std::string& path, std::size_t maxBytes = kNoByteLimit);

// The rest of standard input (INPUT "-"), which stays open.
WholeFile readStandardInput(std::size_t maxBytes = kNoByteLimit);

}  // namespace tavelo
