#include "input/header_scan.h"

#include <cstddef>
#include <string_view>

#include "base/limits.h"
#include "input/header_line.h"
#include "input/line_reader.h"

namespace tavelo {

namespace {

// Title, column-names and units lines count only among the first lines of a file.
constexpr int kHeaderLines = 4;
// Four lines of at most 1499 characters and their CR LF fit one small block, so a scan
// never reads more of a large file than that.
constexpr std::size_t kScanBlockSize = 8192;

}  // namespace

HeaderLines scanHeader(InputFile& file) {
  HeaderLines header;
  LineReader reader(kScanBlockSize);
  if (!file.rewind() || !reader.start(file)) return header;
  for (int i = 0; i < kHeaderLines; ++i) {
    const std::optional<std::string_view> line = reader.next();
    if (!line) break;
    if (!isHeaderLine(*line)) continue;
    const std::string_view text = headerText(*line);
    switch ((*line)[0]) {
      case 'T':
        header.titleText = text.substr(0, kTitleCapacity - 1);
        header.titleSeen = true;
        break;
      case 'C':
        header.namesText = text;
        header.namesSeen = true;
        break;
      case 'U':
        header.unitText = text;
        header.unitSeen = true;
        break;
      default: break;
    }
  }
  return header;
}

std::optional<HeaderLines> scanHeader(const std::string& path) {
  InputFile file;
  if (file.open(path) != InputFile::Status::ok) return std::nullopt;
  return scanHeader(file);
}

}  // namespace tavelo
