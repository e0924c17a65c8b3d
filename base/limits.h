#pragma once

// Capacities of the file format's texts, each including a terminating NUL in the format's
// own terms: a path holds at most 299 characters, a title 99, a line 1499.

namespace tavelo {

inline constexpr int kPathCapacity = 300;
inline constexpr int kTitleCapacity = 100;
inline constexpr int kLineCapacity = 1500;

}  // namespace tavelo
