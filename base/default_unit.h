#pragma once

// The unit that files and pictures name for data whose header gives none.

#include <string>
#include <string_view>

namespace tavelo {

inline constexpr std::string_view kDefaultUnit = "unit";

inline std::string unitOrDefault(std::string_view unit) { return std::string(unit.empty() ? kDefaultUnit : unit); }

}  // namespace tavelo
