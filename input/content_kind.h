#pragma once

// What the first bytes of an input look like: text, compressed text, or something else
// that a person has given by mistake (a spreadsheet, a PDF, an image, a program, UTF-16).
// Audio containers are no concern of this look: they read as text here, as they always
// have, and the audio reader decides about them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavelo {

enum class ContentKind {
  text,
  gzip,
  xz,
  zstd,
  spreadsheet,  // a zip container holding a workbook (xlsx)
  zip,
  pdf,
  png,
  jpeg,
  gif,
  elf,
  windowsProgram,  // "MZ": an .exe or .dll
  utf16,
};

// How many first bytes sniffContent wants to see (fewer when the input is shorter).
inline constexpr std::size_t kSniffBytes = 4096;

ContentKind sniffContent(std::string_view firstBytes);

// The rule for UTF-16: a byte-order mark, or NUL bytes every other byte in the first
// two characters.
bool looksLikeUtf16(std::string_view firstBytes);

// True for the kinds read through a decompressor.
bool isCompressed(ContentKind kind);

// The one message for an input `name` of a kind that is not read as text ("NAME is a PDF
// document: export its data as text"); empty for text and compressed text.
std::string notTextMessage(ContentKind kind, std::string_view name);

}  // namespace tavelo
