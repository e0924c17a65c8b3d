#pragma once

// Text of a data file as the analysis reader's messages show it, and the UTF-8 rules
// those messages and the separators rely on.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavelo {

// The length of the well-formed UTF-8 sequence of more than one byte at text[at] (2 to
// 4), or 0 when none begins there (an ASCII byte, a stray or cut sequence, an overlong
// form, a surrogate or a code point beyond U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);

// The longest stretch of a field or name that a message shows.
inline constexpr std::size_t kShownMax = 60;

// `text` as a message shows it: control characters (C0, DEL and C1) and bytes that are
// no well-formed UTF-8 as \xNN, a NUL too, so the message is always valid UTF-8 and
// cannot steer a terminal; cut after `width` bytes of `text` at a character's start,
// "..." marking the cut.
std::string escapeForMessage(std::string_view text, std::size_t width = kShownMax);

// The same in double quotes: "2\x01", "xxx...".
std::string quoteForMessage(std::string_view text, std::size_t width = kShownMax);

}  // namespace tavelo
