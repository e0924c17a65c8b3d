#pragma once

// Reading numbers from text, as the file format and the window's fields define them.
// Neither function allocates or throws, and both are independent of the locale.
//
// readFloat: white space at the start is skipped (blank, tab, newline, vertical tab, form
// feed, carriage return); then an optional sign, digits with an optional decimal point
// (at least one digit in all), and an optional exponent (e or E, an optional sign and at
// least one digit). The longest beginning of that form is converted, correctly rounded
// to single precision, straight from the decimal text; a value beyond the range of single
// precision becomes an infinity of its sign, one below it a zero of its sign. There is no
// hexadecimal form and no word for infinity or not-a-number.
//
// readInteger: white space, an optional sign and decimal digits; a value beyond the
// range of int saturates to INT_MIN or INT_MAX.
//
// Both return where the number ended, and `found` false (with ptr == first and the
// target left as it was) when the text does not begin with a number.

namespace tavelo {

struct NumberResult {
  const char* ptr;
  bool found;
};

NumberResult readFloat(const char* first, const char* last, float& value);

// The quick path for the common short decimal, such as -0.123456: an optional sign and at
// most 18 digits with at most one point, no white space and no exponent, whose digits form
// an integer m <= 2^24 with k <= 10 decimals. Both m and 10^k are exact floats, so their
// quotient, rounded once, is the correctly rounded value readFloat gives for the same
// text. Returns where the number ends, or nullptr (value untouched) for any other text,
// including a number followed by an exponent mark: readFloat reads those.
const char* readShortDecimal(const char* first, const char* last, float& value);
NumberResult readInteger(const char* first, const char* last, int& value);

}  // namespace tavelo
