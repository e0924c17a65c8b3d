#pragma once

// InputFile: the bytes of an input data file, read in binary, for as many passes as the
// header scan and the load need.
//
// A regular file is read from the disk on every pass. Any other input (standard input
// named "-", a pipe, a FIFO, process substitution, a terminal, /dev/null) is a stream
// that can be read only once: the first bytes read from it are kept, so that the next
// pass reads them again and then goes on with the stream. The header scan reads only the
// first few kilobytes, so the load that follows it sees the same text as it would in a
// file, while the stream itself is never held in memory. Opening never creates a file.
// Nothing throws.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tavelo {

class InputFile {
 public:
  enum class Status { ok, notOpened, noMemory };

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` and starts the first pass; "-" is standard input when
  // `standardInput` allows it. notOpened when it cannot be read: missing, refused by the
  // system, a directory, a device that never ends (anything but a terminal and the null
  // device), a path of 300 or more characters (a cut path would name another file) or
  // one holding a NUL (which names no file). noMemory when the kept bytes cannot be had.
  Status open(const std::string& path, bool standardInput = false);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // True for an input that can be read only once (see above).
  bool isStream() const { return isOpen() && !regular_; }

  // Starts another pass from the first byte; false when the input cannot be read again
  // (a stream of which more was read than is kept).
  bool rewind();
  // Reads the next bytes of the pass into `into`, as many as `size` unless the input
  // ends first; 0 at the end and after a read error, which ends the pass as well.
  std::size_t read(char* into, std::size_t size);
  // A regular file, where the system offers it, can also be read at offsets, by several
  // threads at once and without moving the pass: up to `size` bytes at `offset`, fewer
  // only at the end of the file or after a read error.
  bool readsAtOffsets() const;
  std::size_t readAt(char* into, std::size_t size, std::uint64_t offset);
  // Where the pass stands in a regular file (0 for a stream).
  std::uint64_t position() const;
  // Whether a read of this file failed (rather than reaching its end).
  bool readFailed() const { return readFailed_; }
  // The size of the file when it was opened (0 when unknown): a hint, never a limit.
  std::uint64_t sizeHint() const { return sizeHint_; }

 private:
  int fd_ = -1;
  bool regular_ = false;
  std::uint64_t sizeHint_ = 0;
  // Of a stream: the first bytes read, while they fit (replayable_), and where the
  // current pass stands in them.
  std::string kept_;
  std::size_t keptPos_ = 0;
  bool replayable_ = false;
  std::atomic<bool> readFailed_{false};
};

// Memory for a large read buffer, where the system offers it on huge pages: filling
// megabytes of fresh memory page by small page costs more than parsing it on every thread.
struct ReadBufferFree {
  bool huge = true;  // taken at a huge page's alignment
  void operator()(char* buffer) const;
};
using ReadBuffer = std::unique_ptr<char, ReadBufferFree>;
// Throws std::bad_alloc when the memory cannot be had.
ReadBuffer newReadBuffer(std::size_t capacity);
// Asks for huge pages for the whole pages inside [data, data + bytes), where offered.
void adviseHugePages(const void* data, std::size_t bytes);

}  // namespace tavelo
