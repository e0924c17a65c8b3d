#pragma once

// The text `tavelo --help` prints: both modes, every option of the option table with its
// default, the reading rules of the two modes side by side and the exit statuses.

#include <string_view>

namespace tavelo {

std::string_view usageText();

}  // namespace tavelo
