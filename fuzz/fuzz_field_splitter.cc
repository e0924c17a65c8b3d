// splitFields on any text, separator set, range and buffer sizes: it must stay inside
// the caller's table and scratch buffer (both sized exactly, so that AddressSanitizer
// sees any overrun), leave the unused table entries alone, and find exactly the fields
// of the plain restatement of the rule.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/field_splitter.h"
#include "fuzz/text_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static constexpr const char* kSeparatorSets[] = {"\t, ", " ", "", ",", "\t\n\r", "abc"};
  const std::string separators =
      input.ConsumeBool() ? std::string(input.PickValueInArray(kSeparatorSets)) : input.ConsumeRandomLengthString(4);
  const int maxFields = input.ConsumeIntegralInRange<int>(-3, 800);
  const std::size_t tableSize = input.ConsumeIntegralInRange<std::size_t>(0, 800);
  const int start = input.ConsumeIntegralInRange<int>(-2, 20);
  const int end = input.ConsumeBool() ? 1500 : input.ConsumeIntegralInRange<int>(-2, 3000);
  const bool fullScratch = input.ConsumeBool();
  const std::size_t scratchSize =
      fullScratch ? static_cast<std::size_t>(std::max(end, 0)) + 1 : input.ConsumeIntegralInRange<std::size_t>(0, 3000);
  // An exactly sized heap copy of the text, so that reading past its end is seen too.
  const std::vector<char> bytes = input.ConsumeRemainingBytes<char>();
  const std::string_view text(bytes.data(), bytes.size());

  // Exactly sized heap blocks; the sentinel marks table entries that must stay untouched.
  const char* const sentinel = "untouched";
  std::vector<const char*> table(tableSize, sentinel);
  std::vector<char> scratch(scratchSize);
  const int count = tavelo::splitFields(separators, text, start, end, table, maxFields, scratch);

  // The documented clipping: the table's size bounds the count, the scratch buffer the scan.
  const long long limit = std::min<long long>(maxFields, static_cast<long long>(tableSize));
  const long long stop =
      std::min<long long>({end, static_cast<long long>(text.size()), static_cast<long long>(scratchSize) - 1});
  const std::vector<std::string> expected = scratchSize == 0
                                                ? std::vector<std::string>{}
                                                : tavelo::fuzz::referenceFields(separators, text, start, stop, limit);
  if (count != static_cast<int>(expected.size())) std::abort();
  for (int i = 0; i < count; ++i) {
    const char* field = table[static_cast<std::size_t>(i)];
    if (field < scratch.data() || field >= scratch.data() + scratch.size()) std::abort();
    const std::size_t room = static_cast<std::size_t>(scratch.data() + scratch.size() - field);
    const std::string copy(field, strnlen(field, room));
    if (copy.size() == room || copy != expected[static_cast<std::size_t>(i)]) std::abort();
  }
  for (std::size_t i = static_cast<std::size_t>(std::max(count, 0)); i < tableSize; ++i) {
    if (table[i] != sentinel) std::abort();
  }
  return 0;
}
