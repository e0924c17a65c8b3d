/*
 * Finds the well-formed UTF-8 sequences in a text and renders the text for messages with the bytes
 * that must not be shown raw written as hex escapes. The escaper walks forward from the first
 * byte: ASCII is judged on its own, and a higher byte goes to the sequence check, whose length
 * says how far to step. The quoting function wraps the escaper's result, so the width counts bytes
 * of the input, not the quotes or the longer escaped forms.
 */
#include "input/table_text.h"

#include <algorithm>

namespace tavelo {

std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80;  // the range of the second byte, narrowed where forms are excluded
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // Comes before the second byte is read, so a sequence cut by the end of the text gives 0 without
  // reading past it. The caller must pass an `at` inside the text.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string escapeForMessage(std::string_view text, std::size_t width) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  const auto escape = [&](unsigned char byte) {
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 15];
  };
  std::size_t i = 0;
  while (i < text.size() && i < width) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        escape(byte);
      } else {
        shown += text[i];
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceAt(text, i);
    // U+0085 is the bytes C2 85, well formed but below A0 in its second byte, so it is shown as
    // \xc2\x85, while C2 A0 passes unchanged. Testing length first makes sure that text[i + 1]
    // exists.
    const bool c1Control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length == 0 || c1Control || i + length > width) {
      // A stray byte, a C1 control, or the bytes of a sequence that the width cuts.
      const std::size_t bytes = length == 0 ? 1 : std::min(length, width - i);
      for (std::size_t k = 0; k < bytes; ++k) escape(static_cast<unsigned char>(text[i + k]));
      i += bytes;
      continue;
    }
    shown.append(text.substr(i, length));
    i += length;
  }
  if (i < text.size()) shown += "...";
  return shown;
}

std::string quoteForMessage(std::string_view text, std::size_t width) {
  std::string quoted(1, '"');
  quoted += escapeForMessage(text, width);
  quoted += '"';
  return quoted;
}

}  // namespace tavelo
