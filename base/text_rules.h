#pragma once

// The text rules of input data files, written once for every reader of them.
//
// - A carriage return directly followed by a line feed reads as the line feed alone; any
//   other carriage return is an ordinary character.
// - The first Ctrl-Z (code 26) ends the text; neither it nor anything after it is read.
// - A line ends at a line feed, which is consumed and not part of it, or after
//   kMaxLineLength characters (counted after the translation above), so a longer line
//   comes as pieces of kMaxLineLength characters and then the remainder, an empty line
//   when its length is an exact multiple of kMaxLineLength.
// - Characters left when the text ends before a line is complete are dropped: a last
//   line counts only if a line feed ends it.
// - A NUL ends the text of its line; the piece length still counts what follows it.
// - Fields of data lines, column names and units are separated by tabs, commas and blanks.

#include <cstddef>
#include <string_view>

#include "base/limits.h"

namespace tavelo {

inline constexpr char kCtrlZ = 26;
inline constexpr std::size_t kMaxLineLength = kLineCapacity - 1;
inline constexpr std::string_view kDataSeparators = "\t, ";

constexpr bool isDataSeparator(char c) { return c == '\t' || c == ',' || c == ' '; }

// The length of text[0, size) before its first Ctrl-Z (size when there is none).
std::size_t lengthBeforeCtrlZ(const char* text, std::size_t size);

// One read of the line rules, beginning at the start of a stretch of text.
struct LineStep {
  enum class Kind {
    line,       // text[0, length) is a line (a NUL may still end its text earlier)
    needMore,   // the stretch does not show where this read ends: give it more text
    endOfText,  // nothing more: an unfinished last line, if any, is dropped
  };
  Kind kind;
  std::size_t length = 0;  // the line's characters, without its line feed or CR LF
  std::size_t next = 0;    // where the next read begins
};

// Finds the read that begins at text[0] in text[0, size). `endOfText` says that nothing
// follows the stretch, so a read it does not complete is dropped rather than continued.
// Never reads more than kMaxLineLength + 1 characters.
LineStep findNextLine(const char* text, std::size_t size, bool endOfText);

// The text of a line: up to its first NUL.
constexpr std::string_view lineText(const char* line, std::size_t length) {
  const std::string_view all(line, length);
  return all.substr(0, all.find('\0'));
}

}  // namespace tavelo
