#pragma once

// The whole content of an input, read once into memory: a regular file, or anything else
// that can be read (a pipe, a FIFO, a terminal, /dev/stdin, process substitution,
// /dev/null), so that every later pass sees the same bytes. Read in binary; no line rule
// is applied here. Never throws.

#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

namespace tavelo {

struct WholeFile {
  enum class Status {
    kRead,
    kNotOpened,  // missing, refused by the system, a folder, or a path holding a NUL
    kReadError,  // the system failed part-way
    kNoMemory,   // "Could not allocate memory.": no room, or more than the limit
  };
  Status status = Status::kNotOpened;
  std::string bytes;  // the content, when read; empty otherwise
};

// `maxBytes` bounds what may be held; a longer input is kNoMemory (tests lower it).
WholeFile readWholeFile(const std::string& path, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// The rest of an open stream (standard input), which stays open.
WholeFile readWholeStream(std::FILE* stream, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

}  // namespace tavelo
