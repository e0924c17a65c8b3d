/*
 * Each line is a view into the current block, found by findNextLine from pos_ on. Both ways of
 * opening meet in start(), and next() yields nothing until that has succeeded.
 */
#include "input/line_reader.h"

#include <new>

namespace tavelo {

bool LineReader::start(InputFile& file) {
  reading_ = false;
  if (!blocks_) {
    try {
      blocks_.emplace(blockSize_);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  blocks_->start(file);
  pos_ = 0;
  reading_ = true;
  return true;
}

bool LineReader::open(const std::string& path) {
  reading_ = false;
  if (own_.open(path) != InputFile::Status::ok) return false;
  return start(own_);
}

std::optional<std::string_view> LineReader::next() {
  if (!reading_) return std::nullopt;
  for (;;) {
    const LineStep step = findNextLine(blocks_->data() + pos_, blocks_->size() - pos_, blocks_->ended());
    switch (step.kind) {
      case LineStep::Kind::line: {
        const char* line = blocks_->data() + pos_;
        pos_ += step.next;
        return lineText(line, step.length);
      }
      case LineStep::Kind::needMore:
        // What is left from pos_ on is carried to the front of the next block, so a line cut by
        // the block's end is scanned again from 0.
        blocks_->advance(pos_);
        pos_ = 0;
        break;
      case LineStep::Kind::endOfText: reading_ = false; return std::nullopt;
    }
  }
}

}  // namespace tavelo
