#include "input/content_kind.h"

namespace tavelo {

namespace {

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// A zip container, and what it holds as far as its entry names show: the names of the
// local headers are stored uncompressed, so a workbook's "xl/" parts are visible in the
// first bytes.
ContentKind zipKind(std::string_view bytes) {
  return bytes.find("xl/") != std::string_view::npos ? ContentKind::spreadsheet : ContentKind::zip;
}

}  // namespace

// The reader's rule for UTF-16: a byte-order mark, or NUL bytes every other byte in the
// first two characters.
bool looksLikeUtf16(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) return true;
  if (bytes.size() < 4) return false;
  const bool little = at(0) != 0 && at(1) == 0 && at(2) != 0 && at(3) == 0;
  const bool big = at(0) == 0 && at(1) != 0 && at(2) == 0 && at(3) != 0;
  return little || big;
}

ContentKind sniffContent(std::string_view b) {
  using namespace std::string_view_literals;
  if (startsWith(b, "\x1F\x8B"sv)) return ContentKind::gzip;
  if (startsWith(b,
                 "\xFD"
                 "7zXZ\0"sv))
    return ContentKind::xz;
  if (startsWith(b, "\x28\xB5\x2F\xFD"sv)) return ContentKind::zstd;
  if (startsWith(b, "PK\x03\x04"sv) || startsWith(b, "PK\x05\x06"sv)) return zipKind(b);
  if (startsWith(b, "%PDF-"sv)) return ContentKind::pdf;
  if (startsWith(b, "\x89PNG\r\n\x1A\n"sv)) return ContentKind::png;
  if (startsWith(b, "\xFF\xD8\xFF"sv)) return ContentKind::jpeg;
  if (startsWith(b, "GIF87a"sv) || startsWith(b, "GIF89a"sv)) return ContentKind::gif;
  if (startsWith(b,
                 "\x7F"
                 "ELF"sv))
    return ContentKind::elf;
  // A text may begin with "MZ"; a program's header holds NUL bytes at once.
  if (startsWith(b, "MZ"sv) && b.substr(0, 64).find('\0') != std::string_view::npos) {
    return ContentKind::windowsProgram;
  }
  if (looksLikeUtf16(b)) return ContentKind::utf16;
  return ContentKind::text;
}

bool isCompressed(ContentKind kind) {
  return kind == ContentKind::gzip || kind == ContentKind::xz || kind == ContentKind::zstd;
}

std::string notTextMessage(ContentKind kind, std::string_view name) {
  const std::string file(name);
  switch (kind) {
    case ContentKind::text:
    case ContentKind::gzip:
    case ContentKind::xz:
    case ContentKind::zstd: return {};
    case ContentKind::spreadsheet: return file + " is a spreadsheet (xlsx): export it as CSV";
    case ContentKind::zip: return file + " is a zip archive: unpack it";
    case ContentKind::pdf: return file + " is a PDF document: export its data as text (CSV)";
    case ContentKind::png: return file + " is an image (PNG), not a data file: give the text file of its data";
    case ContentKind::jpeg: return file + " is an image (JPEG), not a data file: give the text file of its data";
    case ContentKind::gif: return file + " is an image (GIF), not a data file: give the text file of its data";
    case ContentKind::elf:
    case ContentKind::windowsProgram: return file + " is a program, not a data file: give the text file of its data";
    case ContentKind::utf16: return file + " is UTF-16 text: convert it to UTF-8";
  }
  return {};
}

}  // namespace tavelo
