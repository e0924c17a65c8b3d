#include "input/frequency_from_column.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace tavelo {

namespace {

std::string shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace

ColumnFrequency frequencyFromColumn(std::span<const double> times, int column) {
  ColumnFrequency result;
  std::string name("column ");
  name.append(std::to_string(column));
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
  const double tolerance = kSpacingTolerance * step;
  if (!(step - smallest <= tolerance) || !(largest - step <= tolerance)) {
    result.error.append("the spacing of ")
        .append(name)
        .append(" varies by more than 0.1%: steps from ")
        .append(shortest(smallest))
        .append(" to ")
        .append(shortest(largest));
    return result;
  }
  result.frequency = 1.0 / step;
  return result;
}

}  // namespace tavelo
