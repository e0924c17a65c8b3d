#pragma once

// The two number forms of the spectrum file and the window.
//
// Both round the exact binary value of their argument, ties away from zero, and print
// exponents with a sign and three digits (every double's decimal exponent lies in
// [-324, 308], so three digits always suffice). Zero (also negative zero) has no sign.
// An infinity prints the marker 1#INF and NaN the marker 1#IND, laid out as if the
// marker were the digit string: the point after its first character, then the rest of
// the marker, then zeros until `decimals` characters follow the point. The marker is
// never cut, so for fewer than four decimals it is longer than the digits would be:
// decimals 0 to 4 give 1.#INFe+000, 5 gives 1.#INF0e+000, 7 gives 1.#INF000e+000.
// A negative infinity and every NaN, whatever its sign bit, take a minus sign.
//
// The char* functions neither throw nor allocate; `out` needs room for kMaxNumberText
// characters. They are correct for every double, not only for widened floats.

#include <string>

namespace tavelo {

inline constexpr int kMaxNumberText = 64;
inline constexpr int kMaxDecimals = 17;

// Scientific form with `decimals` digits after the point (0 to kMaxDecimals, clamped),
// such as 1.00000e+000 or -2.50000e-003; returns the end of the text written (no NUL).
// With no decimals there is no point, as in C's %.0e: 1e+000.
char* formatScientific(char* out, double value, int decimals);

// The same, right-aligned in a field of `width` characters with blanks on the left
// ("%14.5e" is width 14, decimals 5). A text longer than the field is written whole;
// `width` is clamped to kMaxNumberText.
char* formatScientificField(char* out, double value, int decimals, int width);

// "%14.5e" of a float: what formatScientificField(out, value, 5, 14) writes, in exact
// integer arithmetic for every finite float. The spectrum lines are made of it.
inline constexpr int kFloatFieldWidth = 14;
char* formatFloatField(char* out, float value);

// General form with six significant digits ("%g"): fixed notation when the decimal
// exponent X of the rounded value lies in [-4, 6), else scientific; trailing zeros and a
// trailing point removed. So 8000, 0.5, 0.0001, 1e+006, 1e-005, 1.#INF.
char* formatGeneral(char* out, double value);

// The general form as a string, for texts that are built with it.
std::string formatGeneral(double value);

// Reference versions of the forms: they round the complete decimal expansion of the
// value digit by digit. Slow; the forms above give the same bytes for every input.
char* formatScientificExact(char* out, double value, int decimals);
char* formatGeneralExact(char* out, double value);

}  // namespace tavelo
