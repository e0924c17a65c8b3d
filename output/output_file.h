#pragma once

// OutputFile: writes a file so that a failure never leaves a partial file behind.
//
// A regular target (or a new one) is written to a temporary file in the target's folder
// that replaces the target by a rename once everything has been written and closed, so
// an earlier file stays intact until then. Where the system has them the temporary file
// has no name until it is complete, so a killed run leaves nothing behind. Symbolic
// links are followed as a shared sticky folder allows (a link there counts only when it
// belongs to the user or to the folder's owner), and the file they name is replaced. A
// target that is not a regular file (a terminal, a pipe, a device) is written directly.
// A folder that takes no new file while the target itself may be written gets the whole
// output at once, under a lock, once it is complete. Errors are results; nothing throws.

#include <string>
#include <string_view>

#include "output/early_writeback.h"
#include "output/output_file_platform.h"

namespace tavelo {

// Where a writer puts its file: the file at `path`, or standard output.
struct OutputTarget {
  std::string path;
  bool standardOutput = false;
};

class OutputFile {
 public:
  enum class Status { ok, openFailed, writeFailed };

  OutputFile() = default;
  ~OutputFile();  // an uncommitted file is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // openFailed when the target cannot be written at all: its folder is missing, it is a
  // directory, a link loop, or it exists and may not be opened for writing. writeFailed
  // when it could be written but not safely: no temporary file can be made beside it (no
  // space, no free inode, a quota, a name too long) while the target is a regular file
  // that must not be cut short. The target is untouched in both cases.
  Status open(const std::string& path);
  // Standard output as the program found it (a pipe, a terminal, a file the shell
  // opened): written directly at its position and never closed.
  Status openStandardOutput();
  Status open(const OutputTarget& target) { return target.standardOutput ? openStandardOutput() : open(target.path); }
  // Buffers and writes; after the first error every later call reports writeFailed.
  Status write(std::string_view bytes);
  // Flushes, closes and puts the file in place; writeFailed leaves no partial file.
  Status commit();

 private:
  Status flush();
  void discard();
  // After a write of `bytes` that succeeded.
  void wrote(std::size_t bytes);

  file_platform::Target target_;
  EarlyWriteback writeback_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace tavelo
