#include "base/text_rules.h"

#include <cstring>

namespace tavelo {

std::size_t lengthBeforeCtrlZ(const char* text, std::size_t size) {
  const void* z = std::memchr(text, kCtrlZ, size);
  return z ? static_cast<std::size_t>(static_cast<const char*>(z) - text) : size;
}

LineStep findNextLine(const char* text, std::size_t size, bool endOfText) {
  const std::size_t span = size < kMaxLineLength ? size : kMaxLineLength;
  if (const void* lf = std::memchr(text, '\n', span)) {
    std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - text);
    const std::size_t next = length + 1;
    if (length > 0 && text[length - 1] == '\r') --length;
    return {LineStep::Kind::line, length, next};
  }
  if (span == kMaxLineLength) {
    // A full piece whose last character is a carriage return before a line feed is a
    // shorter line: the pair reads as one line feed, which ends it.
    if (text[kMaxLineLength - 1] == '\r') {
      if (size > kMaxLineLength) {
        if (text[kMaxLineLength] == '\n') return {LineStep::Kind::line, kMaxLineLength - 1, kMaxLineLength + 1};
      } else if (!endOfText) {
        return {LineStep::Kind::needMore};
      }
    }
    return {LineStep::Kind::line, kMaxLineLength, kMaxLineLength};
  }
  return {endOfText ? LineStep::Kind::endOfText : LineStep::Kind::needMore};
}

}  // namespace tavelo
