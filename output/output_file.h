#pragma once

// OutputFile: writes a file so that a failure never leaves a partial file behind.
//
// A regular target (or a new one) is written to a temporary file in the target's folder
// that replaces the target by a rename once everything has been written and closed, so
// an earlier file stays intact until then. A symbolic link is followed and the file it
// names is replaced. A target that is not a regular file (a terminal, a pipe, a device)
// is written directly. Errors are results; nothing throws.

#include <string>
#include <string_view>

namespace tavelo {

class OutputFile {
 public:
  enum class Status { ok, openFailed, writeFailed };

  OutputFile() = default;
  ~OutputFile();  // an uncommitted file is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // openFailed when the target cannot be written at all: its folder is missing, it is a
  // directory, or it exists and may not be opened for writing.
  Status open(const std::string& path);
  // Buffers and writes; after the first error every later call reports writeFailed.
  Status write(std::string_view bytes);
  // Flushes, closes and puts the file in place; writeFailed leaves no partial file.
  Status commit();

 private:
  Status flush();
  void discard();

  int fd_ = -1;
  std::string target_;     // the file that is finally replaced (symbolic links resolved)
  std::string temporary_;  // empty when writing the target directly
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace tavelo
