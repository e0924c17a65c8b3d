#pragma once

// The two number forms of the spectrum file and the window.
//
// Both round the exact binary value of their argument, ties away from zero, and print
// exponents with a sign and three digits. Zero (also negative zero) has no sign. An
// infinity prints the marker 1#INF and NaN the marker 1#IND, laid out as if the marker
// were the digit string; a negative infinity and every NaN take a minus sign.
// Neither function allocates; `out` needs room for kMaxNumberText characters.

namespace tavelo {

inline constexpr int kMaxNumberText = 64;

// Scientific form with `decimals` digits after the point (0 to 17), such as
// 1.00000e+000 or -2.50000e-003; returns the end of the text written (no NUL).
char* formatScientific(char* out, double value, int decimals);

// The same, right-aligned in a field of `width` characters with blanks on the left.
char* formatScientificField(char* out, double value, int decimals, int width);

// General form with six significant digits ("%g"): fixed notation when the decimal
// exponent X of the rounded value lies in [-4, 6), else scientific; trailing zeros and a
// trailing point removed. So 8000, 0.5, 0.0001, 1e+006, 1e-005, 1.#INF.
char* formatGeneral(char* out, double value);

}  // namespace tavelo
