#include "input/header_scan.h"

#include <cstddef>
#include <string_view>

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

bool scanHeader(RunSettings& settings) {
  LineReader reader(kScanBlockSize);
  if (!reader.open(settings.inputPath)) return false;

  settings.titleText.clear();
  settings.titleSeen = false;
  settings.namesText.clear();
  settings.namesSeen = false;
  settings.unitText.clear();
  settings.unitSeen = false;

  for (int i = 0; i < kHeaderLines; ++i) {
    const std::optional<std::string_view> line = reader.next();
    if (!line) break;
    if (!isHeaderLine(*line)) continue;
    const std::string_view text = headerText(*line);
    switch ((*line)[0]) {
      case 'T':
        settings.titleText = text.substr(0, kTitleCapacity - 1);
        settings.titleSeen = true;
        break;
      case 'C':
        settings.namesText = text;
        settings.namesSeen = true;
        break;
      case 'U':
        settings.unitText = text;
        settings.unitSeen = true;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace tavelo
