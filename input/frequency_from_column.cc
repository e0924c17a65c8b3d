#include "input/frequency_from_column.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "input/column_name.h"
#include "input/table_text.h"

namespace tavelo {

namespace {

std::string shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Seconds per unit of a time unit, or nullopt for a unit that is no time unit.
std::optional<double> secondsPer(std::string_view unit) {
  if (unit.empty() || unit == "s") return 1.0;
  if (unit == "ms") return 1e-3;
  if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") return 1e-6;  // micro sign, Greek mu
  if (unit == "ns") return 1e-9;
  if (unit == "min") return 60.0;
  if (unit == "h") return 3600.0;
  return std::nullopt;
}

// The column as messages name it: "column 1" or "column 1 (\"time\")".
std::string nameOf(const Table& table) {
  const std::string_view columnTitle = columnName(table, table.timeColumn);
  std::string name("column ");
  name.append(std::to_string(table.timeColumn));
  if (!columnTitle.empty()) name.append(" (").append(quoteForMessage(columnTitle)).append(")");
  return name;
}

// The frequency of a column whose mean step is `step` and whose steps lie between
// `smallest` and `largest`, or the error of one whose spacing varies too much.
ColumnFrequency spacedFrequency(const Table& table, const std::string& name, double step, double smallest,
                                double largest, double seconds) {
  ColumnFrequency result;
  // One unit of the last printed digit, a little more for the binary form of the decimals.
  const double printedUnit = std::pow(10.0, -table.timeDecimals) * (1.0 + 1e-9);
  const double tolerance = std::fmax(kSpacingTolerance * step, printedUnit);
  if (!(step - smallest <= tolerance) || !(largest - step <= tolerance)) {
    result.error.append("the spacing of ")
        .append(name)
        .append(" varies by more than 0.1%: steps from ")
        .append(shortest(smallest))
        .append(" to ")
        .append(shortest(largest));
    return result;
  }
  result.frequency = 1.0 / (step * seconds);
  return result;
}

}  // namespace

ColumnFrequency frequencyFromColumn(const Table& table) {
  ColumnFrequency result;
  const std::span<const double> times = table.times;
  const std::string name = nameOf(table);
  std::string_view unit = columnUnit(table, table.timeColumn);
  if (unit.empty()) unit = splitNameAndUnit(columnName(table, table.timeColumn)).unit;
  const std::optional<double> seconds = secondsPer(unit);
  if (!seconds) {
    result.error.append("the unit of ")
        .append(name)
        .append(", ")
        .append(quoteForMessage(unit))
        .append(", is no time unit (s, ms, us, ns, min or h)");
    return result;
  }
  if (times.size() < 2) {
    result.error.append(name).append(" needs two values or more to give a sampling frequency");
    return result;
  }
  const double step = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
  if (!(step > 0.0) || !std::isfinite(step)) {
    result.error.append("the values of ").append(name).append(" do not increase, so they give no sampling frequency");
    return result;
  }
  double smallest = step;
  double largest = step;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double d = times[i] - times[i - 1];
    smallest = std::fmin(smallest, d);
    largest = std::fmax(largest, d);
  }
  return spacedFrequency(table, name, step, smallest, largest, *seconds);
}

void ColumnSpacing::add(std::span<const double> times) {
  if (times.empty()) return;
  std::size_t i = 0;
  double previous = last_;
  if (count_ == 0) {
    first_ = times.front();
    previous = first_;
    i = 1;
  }
  // The extremes as frequencyFromColumn folds them: fmin and fmax pass over NaN steps.
  double smallest = smallest_;
  double largest = largest_;
  for (; i < times.size(); ++i) {
    const double d = times[i] - previous;
    smallest = std::fmin(smallest, d);
    largest = std::fmax(largest, d);
    previous = times[i];
  }
  smallest_ = smallest;
  largest_ = largest;
  last_ = previous;
  count_ += times.size();
}

ColumnFrequency ColumnSpacing::result(const Table& table) const {
  ColumnFrequency result;
  const std::string name = nameOf(table);
  std::string_view unit = columnUnit(table, table.timeColumn);
  if (unit.empty()) unit = splitNameAndUnit(columnName(table, table.timeColumn)).unit;
  const std::optional<double> seconds = secondsPer(unit);
  if (!seconds) {
    result.error.append("the unit of ")
        .append(name)
        .append(", ")
        .append(quoteForMessage(unit))
        .append(", is no time unit (s, ms, us, ns, min or h)");
    return result;
  }
  if (count_ < 2) {
    result.error.append(name).append(" needs two values or more to give a sampling frequency");
    return result;
  }
  const double step = (last_ - first_) / static_cast<double>(count_ - 1);
  if (!(step > 0.0) || !std::isfinite(step)) {
    result.error.append("the values of ").append(name).append(" do not increase, so they give no sampling frequency");
    return result;
  }
  // The mean step counts among the extremes first, as the whole column's check starts
  // from it; fmin and fmax keep the later of two equal values, so the grouping changes
  // nothing.
  const double smallest = std::fmin(step, smallest_);
  const double largest = std::fmax(step, largest_);
  return spacedFrequency(table, name, step, smallest, largest, *seconds);
}

}  // namespace tavelo
