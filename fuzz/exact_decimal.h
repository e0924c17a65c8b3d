#pragma once

// Slow, exact references for the number syntax, written from the syntax's definition
// alone, so that the fuzz targets can check every result of readFloat and readInteger
// and not only that they survive.
//
// referenceFloat matches the longest beginning of the text that forms a number (white
// space, sign, digits with an optional point, an optional exponent with at least one
// digit) and converts it with big-integer arithmetic: the decimal value D * 10^E is
// divided out to 24 significant bits and rounded to nearest, ties to even, with
// subnormals, underflow to a signed zero and overflow to a signed infinity.

#include <cstddef>
#include <string_view>

namespace tavelo::fuzz {

struct ReferenceNumber {
  std::size_t length;  // characters matched, 0 when the text does not begin with a number
  bool found;
};

ReferenceNumber referenceFloat(std::string_view text, float& value);
ReferenceNumber referenceInteger(std::string_view text, int& value);

}  // namespace tavelo::fuzz
