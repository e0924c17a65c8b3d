#pragma once

// Finding the file an output path names, on POSIX systems, one path component at a time
// with the folders held open, so that what is checked is what is finally written.
//
// Symbolic links are followed as the kernel's protected-links rule has it, whatever the
// system's own setting: a link in a sticky folder that everyone may write is followed
// only when it belongs to the user or to the folder's owner, so a link planted in a
// shared folder cannot send the output over someone else's file. More than 40 links
// (a loop among them) name no file.

#include <optional>
#include <string>

namespace tavelo {

struct FoundTarget {
  int folder = -1;   // descriptor (O_PATH) of the folder that holds the target; the caller closes it
  std::string name;  // the target's name in that folder: one component, never "." or ".."
  bool exists = false;
  // A link of the process file system (/proc/self/fd/1 for standard output) names an
  // open file, possibly a pipe, rather than a path: it is opened, not followed.
  bool openFileLink = false;
};

// Nothing when the path names no file that could be written: a link loop or too many
// links, a link the rule does not follow, a component that is missing or no folder, an
// empty path or one that ends in a slash.
std::optional<FoundTarget> findTarget(const std::string& path);

}  // namespace tavelo
