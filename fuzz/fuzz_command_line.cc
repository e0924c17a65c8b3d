// The command line in both forms: one text (split at blanks within its first 1500
// characters) and an argument vector (each argument one field, an empty one too), and the
// removal of the program's name. The stored paths, column and frequency must be those
// of the plain restatement, with the numbers from the exact reference.

#include <bit>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "app/command_line.h"
#include "run/session.h"
#include "fuzz/exact_decimal.h"
#include "fuzz/text_rules.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// What the fields must give: fields 1 and 2 as paths, 3 and 4 as numbers,
// 0 where a field is missing or does not begin with a number.
void checkStored(const tavelo::RunFields& settings, const std::vector<std::string>& fields) {
  require(settings.inputPath == (fields.size() >= 1 ? fields[0] : ""));
  require(settings.outputPath == (fields.size() >= 2 ? fields[1] : ""));
  int column = 0;
  if (fields.size() >= 3) tavelo::fuzz::referenceInteger(fields[2], column);
  require(settings.column == column);
  float frequency = 0.0f;
  if (fields.size() >= 4) tavelo::fuzz::referenceFloat(fields[3], frequency);
  require(std::bit_cast<std::uint32_t>(settings.frequency) == std::bit_cast<std::uint32_t>(frequency));
}

// A made-up double-byte code page: lead bytes 0x81 to 0xfe.
bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xfe; }

std::string_view referenceStrip(std::string_view line, bool dbcs) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    for (i = 1; i < line.size() && line[i] != '"'; ++i) {
      if (dbcs && isLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) ++i;
    }
    if (i >= line.size()) return {};
    ++i;
  } else {
    while (i < line.size() && static_cast<unsigned char>(line[i]) > 32) ++i;
  }
  while (i < line.size() && line[i] != 0 && static_cast<unsigned char>(line[i]) <= 32) ++i;
  return line.substr(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool dbcs = input.ConsumeBool();
  const std::vector<char> bytes = input.ConsumeRemainingBytes<char>();
  const std::string_view text(bytes.data(), bytes.size());

  const tavelo::RunFields settings = tavelo::parseCommandLine(text);
  const int count = settings.fieldCount;
  const auto fields =
      tavelo::fuzz::referenceFields(" ", text, 0, std::min<long long>(1500, static_cast<long long>(text.size())), 5);
  require(count == static_cast<int>(fields.size()));
  checkStored(settings, fields);

  // The same bytes as an argument vector, one argument per NUL-separated piece.
  // Every argument is a field, an empty one too; the first five count.
  std::vector<std::string_view> arguments;
  std::vector<std::string> firstFive;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t nul = std::min(text.find('\0', at), text.size());
    arguments.push_back(text.substr(at, nul - at));
    if (firstFive.size() < 5) firstFive.emplace_back(text.substr(at, nul - at));
    at = nul + 1;
  }
  const tavelo::RunFields fromArguments = tavelo::parseArguments(arguments);
  require(fromArguments.fieldCount == static_cast<int>(firstFive.size()));
  checkStored(fromArguments, firstFive);

  const std::string_view stripped = tavelo::stripProgramName(text, dbcs ? isLeadByte : nullptr);
  const std::string_view expected = referenceStrip(text, dbcs);
  require(stripped == expected);
  require(stripped.empty() ||
          (stripped.data() >= text.data() && stripped.data() + stripped.size() == text.data() + text.size()));
  return 0;
}
