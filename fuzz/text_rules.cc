/*
 * Cuts a file into lines and a range of text into fields, copying each piece out, so the results
 * outlive the input views.
 */
#include "fuzz/text_rules.h"

namespace tavelo::fuzz {

std::vector<std::string> referenceLines(std::string_view file) {
  file = file.substr(0, file.find('\x1a'));
  std::string text;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
    text += file[i];
  }
  constexpr std::size_t kPiece = 1499;
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', at);
    std::string line;
    // A line of 1498 characters ends with its newline; at 1499 the piece is cut first, and the
    // newline left over gives an empty line.
    if (lf != std::string::npos && lf - at < kPiece) {
      line = text.substr(at, lf - at);
      at = lf + 1;
    } else if (text.size() - at >= kPiece) {
      line = text.substr(at, kPiece);
      at += kPiece;
    } else {
      break;
    }
    // Cut after at has moved on, so the text behind a NUL is dropped with its line.
    lines.push_back(line.substr(0, line.find('\0')));
  }
  return lines;
}

std::vector<std::string> referenceFields(std::string_view separators, std::string_view text, long long start,
                                         long long stop, long long limit) {
  std::vector<std::string> fields;
  std::string current;
  if (start < 0) return fields;
  for (long long p = start; p < stop; ++p) {
    const char c = text[static_cast<std::size_t>(p)];
    // The limit is met only when current is empty, so the push after the loop cannot exceed it.
    if (c == '\n' || c == '\0' || static_cast<long long>(fields.size()) >= limit) break;
    if (separators.find(c) == std::string_view::npos) {
      current += c;
    } else if (!current.empty()) {
      fields.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) fields.push_back(current);
  return fields;
}

}  // namespace tavelo::fuzz
