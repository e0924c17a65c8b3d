#pragma once

// TextReadAhead: the blocks of a text source read by a thread of their own, a few blocks
// ahead of the reader that parses them, so that reading (the copy out of the page cache,
// a pipe's wait, the decompression) and parsing never wait for each other.
//
// The reading thread only reads: it never runs work of the worker pool, and it sleeps
// whenever every buffer is full or the source is waiting. It is started only where the
// caller may use more than one thread (base/parallel_for.h's threadsHere); without it, or
// when no thread can be started, each block is read on the calling thread, the same
// blocks either way. The buffers are reused from block to block.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "input/text_source.h"

namespace tavelo {

class TextReadAhead {
 public:
  // Reads `source` (which must outlive this) in blocks of `blockSize` bytes, at most
  // `buffers` (at least 2) of them held at once; a file known to be smaller than a block
  // in smaller blocks, on the calling thread. Throws std::bad_alloc when the buffers
  // cannot be had.
  TextReadAhead(TextSource& source, std::size_t blockSize, std::size_t buffers = 2);
  // Stops the reading thread (after the read it is in) and waits for it.
  ~TextReadAhead();
  TextReadAhead(const TextReadAhead&) = delete;
  TextReadAhead& operator=(const TextReadAhead&) = delete;

  // The next block, valid until the next call; empty at the end of the text or once the
  // source failed (then see the source's problem(), which is safe to read after an empty
  // block). Each block but the last holds the same number of bytes: blockSize, or less
  // for a small file.
  std::string_view next();

 private:
  struct Filled {
    std::size_t buffer = 0;
    std::size_t size = 0;
  };

  void readAll();
  void stop();

  TextSource& source_;
  std::size_t blockSize_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Read and not yet handed out, in order: a ring of one place per buffer, so that the
  // reading thread never allocates.
  std::vector<Filled> filled_;
  std::size_t firstFilled_ = 0;
  std::size_t filledCount_ = 0;
  std::vector<std::size_t> free_;  // buffers the reading thread may fill, never more than all
  std::size_t handedOut_ = 0;      // the buffer of the block last handed out
  bool holding_ = false;           // whether a block is handed out
  bool ended_ = false;             // the reading thread read the last block
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavelo
