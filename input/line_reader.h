#pragma once

// LineReader: the lines of an input data file, under the file format's text rules.
//
// - The file is read in binary, in large blocks; a carriage return directly followed by
//   a line feed reads as the line feed alone (also when the pair straddles two blocks),
//   any other carriage return is an ordinary character.
// - The first Ctrl-Z (code 26) ends the file; neither it nor anything after it is read.
// - A line ends at a line feed, which is consumed and not part of it, or after
//   kMaxLineLength characters (counted after the translation above), so a longer line
//   of the file comes as pieces of kMaxLineLength characters and then the remainder,
//   an empty line when its length is an exact multiple of kMaxLineLength.
// - Characters left when the file ends before a line is complete are dropped: a last
//   line counts only if a line feed ends it. A read error ends the file the same way.
// - A NUL ends the text of its line; the piece length still counts what follows it.
//
// Opening never creates a file. Nothing throws, and reading allocates nothing: the
// block and the line buffer are taken once, when the reader is opened.

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_settings.h"

namespace tavelo {

// Opens `path` for reading in binary, as every reader of the input file does; nullptr
// when LineReader::open would refuse it. Opening never creates a file.
std::FILE* openInputFile(const std::string& path);

class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;
  // The line buffer holds 1500 characters including a terminating NUL.
  static constexpr std::size_t kMaxLineLength = kLineCapacity - 1;

  // `blockSize` (at least 1) is the size of each read from the file.
  explicit LineReader(std::size_t blockSize = kDefaultBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path` for reading, closing any file opened before. False when it cannot be
  // read as a file: missing, refused by the system, not a regular file (a directory, a
  // pipe, a device; never waiting for a pipe's writer), a path of 300 or more
  // characters (kPathCapacity; a cut path would name another file), or a path holding a
  // NUL (which names no file).
  bool open(const std::string& path);
  void close();

  // The text of the next line, valid until the next call; nullopt once reading is over.
  std::optional<std::string_view> next();

 private:
  // Refills the block; false at the end of the file (or its Ctrl-Z) or on a read error.
  bool fill();

  std::size_t blockSize_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = true;
  std::FILE* file_ = nullptr;
  std::array<char, kMaxLineLength> line_{};
};

}  // namespace tavelo
