#pragma once

// LineReader: the lines of an input data file, one after the other, under the file
// format's text rules (base/text_rules.h). It reads the file in binary, in large blocks;
// reading allocates nothing: the block is taken once, when the reader is first opened.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "input/input_file.h"
#include "input/text_blocks.h"

namespace tavelo {

class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 20;
  static constexpr std::size_t kMaxLineLength = tavelo::kMaxLineLength;

  // `blockSize` (at least 1) is the size of each read from the file.
  explicit LineReader(std::size_t blockSize = kDefaultBlockSize) : blockSize_(blockSize) {}

  // Opens `path` and reads it from its start; false when InputFile::open refuses it (or
  // the block cannot be had).
  bool open(const std::string& path);
  // Reads `file`, already open, from where it stands; false when the block cannot be had.
  bool start(InputFile& file);

  // The text of the next line, valid until the next call; nullopt once reading is over.
  std::optional<std::string_view> next();

 private:
  std::size_t blockSize_;
  std::optional<TextBlocks> blocks_;
  InputFile own_;
  std::size_t pos_ = 0;
  bool reading_ = false;
};

}  // namespace tavelo
