#pragma once

// The few file calls OutputFile needs beyond its own open, one sibling file per platform
// (output_file_posix.cc, output_file_win32.cc). All take descriptors that open returned.

#include <cstddef>
#include <string>

namespace tavelo::file_platform {

// Writes every byte, going on after short writes and interruptions.
bool writeAll(int fd, const char* data, std::size_t size);
bool closeFile(int fd);
// Puts `from` in the place of `to`, replacing it.
bool replaceFile(const std::string& from, const std::string& to);
void removeFile(const std::string& path);

}  // namespace tavelo::file_platform
