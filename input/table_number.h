#pragma once

// Numbers in the fields of the analysis mode: the whole field or nothing.
//
// A number is an optional sign, digits with an optional decimal mark (at least one digit
// in all) and an optional exponent (e or E, an optional sign and at least one digit),
// and nothing else: "1.5abc", "1e", "0x10", "nan", "NA", "inf" and the empty field are
// no numbers. The decimal mark is the point, or the comma with `decimalComma` (then the
// point is no part of a number). The value is the double nearest to the decimal text
// (std::from_chars); a magnitude beyond the range of double is out of range, one below
// it reads as a zero of its sign.
//
// Neither function throws or allocates (except for a field longer than 64 characters in
// decimal-comma form), and neither depends on the locale. Up to 19 digits scaled by at
// most 10^22 take an exact path of one multiplication or division; the rest goes to
// std::from_chars. The digits are gathered eight at a time where eight bytes can be read.

#include <string_view>

namespace tavelo {

enum class NumberStatus { kNumber, kNotNumber, kOutOfRange };

NumberStatus readTableNumber(std::string_view text, bool decimalComma, double& value);

// The number at the start of [first, last) by the same form, and where it ends, so that a
// caller can find a field's end in the same pass. `end` is first when the text does not
// begin with the form (status kNotNumber); otherwise it is just after the digits, and
// `value` is set when the status is kNumber.
struct NumberScan {
  const char* end;
  NumberStatus status;
};
NumberScan scanTableNumber(const char* first, const char* last, bool decimalComma, double& value);
// The same scan, where the bytes from `last` up to `readable` may be read (they are part
// of no number): the digits are then taken eight at a time right up to a field at the end
// of a line. Nothing at or past `readable` is read.
NumberScan scanTableNumber(const char* first, const char* last, const char* readable, bool decimalComma, double& value);
// The reference of both: one character at a time. The same status, end and value for
// every text.
NumberScan scanTableNumberPlain(const char* first, const char* last, bool decimalComma, double& value);

// A time column's field: a number of seconds, or a clock time m:ss or h:mm:ss, each with
// an optional fraction of a second in the last part ("1:02:03.250" is 3723.25 seconds).
NumberStatus readTimeValue(std::string_view text, bool decimalComma, double& value);

// The decimals a number or clock time is printed with: the digits after its decimal mark
// less its exponent ("0.0015" 4, "1.5e-3" 4, "1:02:03.25" 2, "12" 0, "1e3" -3), so that
// 10^-decimals is the unit of its last printed digit. For a field the readers above take.
int printedDecimals(std::string_view text, bool decimalComma);

}  // namespace tavelo
