#pragma once

// What OutputFile needs of each platform, one sibling file per platform
// (output_file_posix.cc, output_file_win32.cc): finding and opening the target, and
// putting the finished file in its place.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavelo::file_platform {

// How the bytes reach the target.
enum class Way {
  replace,    // through a temporary file beside the target, put in its place at the end
  direct,     // into the target as they come: a pipe, a terminal, a device
  whenReady,  // into the target, but only once all of them are at hand, under a lock
};

// The open output. Fields a platform does not use keep their defaults.
struct Target {
  Way way = Way::direct;
  int fd = -1;               // the temporary file, or the target itself
  bool ownsFd = true;        // false for standard output, which is never closed
  int folder = -1;           // POSIX: the target's folder; the names below are in it
  std::string name;          // the target (its name in `folder` on POSIX, its path on Windows)
  std::string temporary;     // the temporary file's name, once it has one
  bool unnamed = false;      // POSIX: the temporary file has no name yet
  bool existed = false;      // the target was there when it was opened
  int cleanupSlot = -1;      // POSIX: where a fatal signal finds the temporary's name
  bool signalsHeld = false;  // POSIX: write signals are held for this file
  int earlier = -1;          // POSIX: the file being replaced, held open until it is unlinked
};

enum class Opening {
  ok,
  refused,    // the target cannot be written at all: "Could not open"
  notSafely,  // a regular target that no temporary file can protect: "Could not write"
};

Opening openTarget(const std::string& path, Target& target);
Opening openStandardOutput(Target& target);
// Writes every byte, going on after short writes and interruptions.
bool writeAll(const Target& target, const char* data, std::size_t size);
// Starts the disk writes of the written bytes [offset, offset + length) of the file
// behind descriptor `fd`, without waiting for them; nothing where the system has no
// such call.
void startDiskWrites(int fd, std::uint64_t offset, std::uint64_t length);
// Way::replace: closes the temporary file and puts it in the target's place.
bool putInPlace(Target& target);
// Way::whenReady: locks the target, cuts it to nothing, writes `bytes`, makes them
// durable and closes it.
bool writeWhole(Target& target, const std::string& bytes);
// Way::direct: closes the target (standard output stays open).
bool closeDirect(Target& target);
// Closes what is open and removes a temporary file; nothing reaches the target.
void discard(Target& target);

}  // namespace tavelo::file_platform
