#pragma once

// InputFile: the bytes of an input data file, read in binary, for as many passes as the
// header scan and the load need.
//
// A regular file is read from the disk on every pass. Any other input (a pipe, a FIFO, a
// terminal, /dev/stdin, /dev/null) is read to its end once, when it is opened, and every
// pass then reads that copy, so the header scan and the load see the same text. Opening
// never creates a file. Nothing throws.

#include <cstddef>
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

  // Opens `path` and starts the first pass. notOpened when it cannot be read as a file:
  // missing, refused by the system, a directory, a path of 300 or more characters (a
  // cut path would name another file) or one holding a NUL (which names no file).
  // noMemory when a non-regular input does not fit in memory.
  Status open(const std::string& path);
  void close();
  bool isOpen() const { return fd_ >= 0 || inMemory_; }
  // True when the bytes were read into memory at the open.
  bool inMemory() const { return inMemory_; }

  // Starts another pass from the first byte; false when the file cannot be read again.
  bool rewind();
  // Reads the next bytes of the pass into `into`, as many as `size` unless the input
  // ends first; 0 at the end and after a read error, which ends the pass as well.
  std::size_t read(char* into, std::size_t size);
  // The size of the file when it was opened (0 when unknown): a hint, never a limit.
  std::uint64_t sizeHint() const { return sizeHint_; }

 private:
  int fd_ = -1;
  bool inMemory_ = false;
  std::string memory_;
  std::size_t memoryPos_ = 0;
  std::uint64_t sizeHint_ = 0;
};

// Memory for a large read buffer, where the system offers it on huge pages: filling
// megabytes of fresh memory page by small page costs more than parsing it on every thread.
struct ReadBufferFree {
  void operator()(char* buffer) const;
};
using ReadBuffer = std::unique_ptr<char, ReadBufferFree>;
// Throws std::bad_alloc when the memory cannot be had.
ReadBuffer newReadBuffer(std::size_t capacity);
// Asks for huge pages for the whole pages inside [data, data + bytes), where offered.
void adviseHugePages(const void* data, std::size_t bytes);

}  // namespace tavelo
