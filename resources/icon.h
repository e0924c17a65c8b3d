#pragma once

// Tavelo's icon as the lines of its XPM image (resources/tavelo_icon.xpm): the values
// line "32 32 <colours> 1", one line per colour, then 32 lines of 32 pixels.

#include <span>

namespace tavelo::resources {

std::span<const char* const> iconXpm();

}  // namespace tavelo::resources
