#pragma once

// Removing the trend of a segment before it is windowed, as scipy.signal.detrend does it:
// constant takes away the mean, linear the least-squares straight line.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavelo {

enum class Detrend { kNone, kConstant, kLinear };

// "none", "constant" or "linear".
std::optional<Detrend> parseDetrend(std::string_view text);
const char* detrendName(Detrend detrend);

// In place on values[0..count). A linear trend through one or two points is the points
// themselves, so they become zero.
void detrend(double* values, std::size_t count, Detrend detrend);

}  // namespace tavelo
