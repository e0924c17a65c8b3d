#pragma once

// The file calls InputFile needs, one sibling file per platform (input_file_posix.cc,
// input_file_win32.cc). All take descriptors that openForReading returned.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavelo::input_platform {

struct Opened {
  int fd = -1;           // -1 when the path cannot be opened for reading
  bool regular = false;  // a regular file, which can be read again from its start
  std::uint64_t size = 0;
};

// Opens `path` for reading in binary without creating it. A directory and a device that
// never ends are refused; a FIFO is opened so that reading waits for its writer, as a
// reader of it expects, and never the open itself waits for one.
Opened openForReading(const std::string& path);
// Standard input, as a descriptor of its own (closing it leaves standard input open).
Opened openStandardInput();
// Reads up to `size` bytes, going on after interruptions; 0 at the end, -1 on an error.
long long readSome(int fd, char* into, std::size_t size);
bool seekToStart(int fd);
// Whether readSomeAt is offered: reads at an offset, from several threads at once.
bool readsAtOffsets();
// Reads up to `size` bytes at `offset` without moving the position, going on after
// interruptions; 0 at the end, -1 on an error.
long long readSomeAt(int fd, char* into, std::size_t size, std::uint64_t offset);
// Where the next read begins; -1 when unknown.
long long position(int fd);
void closeFile(int fd);

}  // namespace tavelo::input_platform
