/*
 * Turns the header's text and the computed statistics into display strings, keeping nothing
 * between calls. Floats pass through generalText, which the dialog also uses for its frequency
 * field, so both show numbers in one form.
 */
#include "ui/list_rows.h"

#include <cstdio>

#include "base/field_splitter.h"
#include "base/limits.h"
#include "output/number_forms.h"

namespace tavelo::ui {
namespace {

std::string withNumber(std::string_view label, int value) { return std::string(label) + std::to_string(value); }

std::string withGeneral(std::string_view label, float value) { return std::string(label) + generalText(value); }

}  // namespace

std::string generalText(float value) {
  char text[kMaxNumberText];
  // The returned pointer marks the end of the text and gives its length, so no terminating zero is
  // needed.
  const char* end = formatGeneral(text, static_cast<double>(value));
  return std::string(text, static_cast<std::size_t>(end - text));
}

std::vector<std::string> columnRows(std::string_view namesText) {
  // The header's texts hold at most 1499 characters, so the scan never stops at its end
  // index before the text does.
  constexpr int kEnd = kLineCapacity;
  std::array<const char*, kMaxListedColumns> fields{};
  std::array<char, kEnd + 1> scratch{};
  const int count = splitFields(kDataSeparators, namesText, 0, kEnd, fields, kMaxListedColumns, scratch);
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char number[16];
    // Column 7 gives "  7 " and column 12 gives " 12 ", so the names line up until column 100,
    // whose prefix is one character wider.
    std::snprintf(number, sizeof number, " %2d ", i + 1);
    // The field is copied into its row, so no row points into the local arrays.
    rows.push_back(number + std::string(fields[static_cast<std::size_t>(i)]));
  }
  return rows;
}

std::array<std::string, 7> statisticsRows(const SampleSet& set, const Statistics& statistics) {
  return {
      withNumber("Number of data points  = ", set.dataPoints), withNumber("Number of zeros padded = ", set.zerosPadded),
      withNumber("Number of total points = ", set.N),          "",
      withGeneral("Average  = ", statistics.average),          withGeneral("Std Dev  = ", statistics.stdDev),
      withGeneral("Variance = ", statistics.variance),
  };
}

}  // namespace tavelo::ui
