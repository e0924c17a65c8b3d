/*
 * Takes the run's fields from one text or from a ready-split argument list. Both ways end in
 * storeFields, which fills what is present and leaves the rest at its initial value, so they
 * differ only in how fields are cut. A raw command line must pass through stripProgramName first,
 * or the program's name becomes the input path.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "base/field_splitter.h"
#include "base/limits.h"
#include "base/number_syntax.h"

namespace tavelo {
namespace {

constexpr int kMaxCommandFields = 5;

// Fields 1 to 4; the fifth is never read, only counted.
RunFields storeFields(std::span<const std::string_view> fields) {
  RunFields stored;
  const std::size_t count = fields.size();
  if (count >= 1) stored.inputPath = fields[0];
  if (count >= 2) stored.outputPath = fields[1];
  if (count >= 3) readInteger(fields[2].data(), fields[2].data() + fields[2].size(), stored.column);
  if (count >= 4) readFloat(fields[3].data(), fields[3].data() + fields[3].size(), stored.frequency);
  stored.fieldCount = static_cast<int>(count);
  return stored;
}

}  // namespace

RunFields parseCommandLine(std::string_view text) {
  std::array<const char*, kMaxCommandFields> table{};
  std::array<char, kLineCapacity + 1> scratch{};
  const int count = splitFields(" ", text, 0, kLineCapacity, table, kMaxCommandFields, scratch);
  std::array<std::string_view, kMaxCommandFields> fields;
  for (int i = 0; i < count; ++i) fields[static_cast<std::size_t>(i)] = table[static_cast<std::size_t>(i)];
  // The table and scratch are local, so storeFields has to take what it needs before this returns.
  return storeFields(std::span(fields.data(), static_cast<std::size_t>(count)));
}

// Arguments past the fifth are dropped, so seven give a fieldCount of 5.
RunFields parseArguments(std::span<const std::string_view> arguments) {
  // An empty argument is an empty field: dropping it would move the output path into the
  // input's place when a script's variable is unset.
  return storeFields(arguments.first(std::min<std::size_t>(arguments.size(), kMaxCommandFields)));
}

std::string_view stripProgramName(std::string_view commandLine, bool (*isLeadByte)(unsigned char)) {
  std::size_t i = 0;
  const std::size_t size = commandLine.size();
  // Where char is signed, bytes from 128 up would be negative without the cast and end an unquoted
  // name early.
  auto code = [&](std::size_t at) { return static_cast<unsigned char>(commandLine[at]); };
  if (size > 0 && commandLine[0] == '"') {
    i = 1;
    while (i < size && commandLine[i] != '"') {
      // Steps over the lead byte here and its trail byte below; the bound keeps a lead byte at the
      // very end from carrying i past size.
      if (isLeadByte != nullptr && isLeadByte(code(i)) && i + 1 < size) ++i;
      ++i;
    }
    if (i >= size) return {};
    ++i;  // the closing quote
  } else {
    while (i < size && code(i) > 32) ++i;
  }
  while (i < size && code(i) >= 1 && code(i) <= 32) ++i;
  return commandLine.substr(i);
}

}  // namespace tavelo
