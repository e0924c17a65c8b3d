#pragma once

// roundSixDigits: a positive float rounded to six significant decimal digits, to the
// nearest, an exact tie going away from zero, in integer arithmetic alone.
//
// The result is exact for every finite float above zero, normal or subnormal: the value
// rounds to digits * 10^(exponent - 5) with digits in [100000, 999999]. It does not
// throw, allocate or fall back to another conversion.

#include <cstdint>

namespace tavelo {

struct SixDigits {
  std::uint32_t digits;
  int exponent;  // the power of ten of the first digit
};

// Precondition: magnitude is finite and above zero.
SixDigits roundSixDigits(float magnitude);

}  // namespace tavelo
