#include "output/number_forms.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavelo {
namespace {

constexpr int kMaxSignificant = kMaxDecimals + 1;
constexpr int kGeneralSignificant = 6;

// A nonzero magnitude rounded to `count` significant digits: digits[0] is not '0', and
// `exponent` is the power of ten of the first digit.
struct Rounded {
  char digits[kMaxSignificant];
  int count;
  int exponent;
};

// Reads text of the form D.DDDe+XX up to `last`, as std::to_chars writes it, into the
// first `count` digits and the exponent. The text holds at least `count` digits.
void readScientific(const char* text, const char* last, int count, char* digits,
                    int& exponent) {
  digits[0] = text[0];
  for (int i = 1; i < count; ++i) digits[i] = text[i + 1];
  text = last - 5;  // the exponent has two or three digits
  while (*text++ != 'e') {
  }
  const bool negative = *text++ == '-';
  int e = 0;
  for (; text < last; ++text) e = e * 10 + (*text - '0');
  exponent = negative ? -e : e;
}

// Adds one unit in the last digit; a carry out of the first digit raises the exponent.
void roundUp(Rounded& r) {
  for (int i = r.count - 1; i >= 0; --i) {
    if (r.digits[i] != '9') {
      ++r.digits[i];
      return;
    }
    r.digits[i] = '0';
  }
  r.digits[0] = '1';
  ++r.exponent;
}

// A positive finite double as m * 2^p with m odd (so m < 2^53).
struct OddBinary {
  std::uint64_t m;
  int p;
};

OddBinary oddBinary(double magnitude) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int p = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    p = biased - 1075;
  }
  const int zeros = std::countr_zero(m);
  return {m >> zeros, p + zeros};
}

// Whether `magnitude` equals digits * 10^(exponent - count + 1) exactly, where the digit
// string ends in 5 and count is at most 19 (so it fits an unsigned 64-bit integer).
bool equalsDecimal(double magnitude, const char* digits, int count, int exponent) {
  // Step 1: magnitude = m * 2^p with m odd.
  const auto [m, p] = oddBinary(magnitude);

  // Step 2: the decimal is M * 10^q = M * 5^q * 2^q with M odd (it ends in 5). Both sides
  // are a product of an odd number and a power of two, so the powers must agree.
  std::uint64_t big = 0;
  for (int i = 0; i < count; ++i) big = big * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  const int q = exponent - count + 1;
  if (p != q) return false;

  // Step 3: the odd parts: m == M * 5^q for q >= 0, and m * 5^-q == M for q < 0. Either
  // product is built up while it stays within the other side, so nothing overflows.
  std::uint64_t small = m;
  int fives = -q;
  if (q >= 0) {
    small = big;
    big = m;
    fives = q;
  }
  for (int i = 0; i < fives; ++i) {
    if (small > big / 5) return false;
    small *= 5;
  }
  return small == big;
}

// Reference rounding: the complete decimal expansion, cut after `count` digits and
// rounded up when the first digit cut is 5 or more. That is round-to-nearest with ties
// away from zero, since a cut part starting with 5 is at least half a unit.
void roundExact(double magnitude, int count, Rounded& r) {
  // Step 1: how many digits the expansion has. With magnitude = m * 2^p (m odd, below
  // 2^53): for p < 0 it is m * 5^-p * 10^p, an integer times 10^p below 2^52 < 10^16,
  // so its last digit stands at 10^p and its first at most at 10^15; for p >= 0 it is an
  // integer below 10^309. Digits asked for beyond the expansion come out as zeros.
  const int p = oddBinary(magnitude).p;
  const int precision = std::max(p < 0 ? 15 - p : 308, kMaxSignificant);

  // Step 2: the expansion, exact since no digit is dropped (at most 1089 digits after
  // the point, for p = -1074).
  char text[1100];
  const auto result =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, precision);
  char digits[kMaxSignificant + 1];
  readScientific(text, result.ptr, count + 1, digits, r.exponent);
  // Step 3: cut and round.
  r.count = count;
  std::memcpy(r.digits, digits, static_cast<std::size_t>(count));
  if (digits[count] >= '5') roundUp(r);
}

// Fast rounding, the same result as roundExact. std::to_chars rounds correctly to the
// nearest, but an exact tie goes to even, not away from zero.
void roundFast(double magnitude, int count, Rounded& r) {
  // Step 1: two guard digits. Whatever the conversion did with its own last digit, the
  // exact value lies within half a unit of that digit of the guard text, so guard digits
  // below 50 mean the exact cut part is below one half, and above 50 above one half.
  char text[48];
  auto result =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count + 1);
  char digits[kMaxSignificant + 2];
  readScientific(text, result.ptr, count + 2, digits, r.exponent);
  r.count = count;
  std::memcpy(r.digits, digits, static_cast<std::size_t>(count));
  const int guard = (digits[count] - '0') * 10 + (digits[count + 1] - '0');
  if (guard < 50) return;
  if (guard > 50) {
    roundUp(r);
    return;
  }

  // Step 2: guard digits 50 (about one value in a hundred). An exact tie rounds away.
  if (equalsDecimal(magnitude, digits, count + 1, r.exponent)) {
    roundUp(r);
    return;
  }

  // Step 3: not a tie, so a correctly rounded conversion to `count` digits is right.
  result =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1);
  readScientific(text, result.ptr, count, r.digits, r.exponent);
}

using RoundFn = void (*)(double, int, Rounded&);

// Every double's decimal exponent lies in [-324, 308]: three digits always suffice.
char* writeExponent(char* out, int exponent) {
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int e = exponent < 0 ? -exponent : exponent;
  *out++ = static_cast<char>('0' + e / 100);
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

// The mantissa of a non-finite value: the marker as the digit string, padded with zeros
// until `decimals` characters follow the point, never cut.
char* writeMarker(char* out, double value, int decimals) {
  const bool isNan = std::isnan(value);
  if (isNan || value < 0) *out++ = '-';
  const char* marker = isNan ? "1#IND" : "1#INF";
  *out++ = marker[0];
  *out++ = '.';
  std::memcpy(out, marker + 1, 4);
  out += 4;
  for (int i = 4; i < decimals; ++i) *out++ = '0';
  return out;
}

// A finite value rounded to `count` significant digits; zero is all zeros at exponent 0.
template <RoundFn round>
Rounded roundValue(double value, int count) {
  Rounded r;
  if (value == 0) {
    std::memset(r.digits, '0', static_cast<std::size_t>(count));
    r.count = count;
    r.exponent = 0;
  } else {
    round(std::fabs(value), count, r);
  }
  return r;
}

// The first `last` digits of `r`, the point after the digit at `point` unless no digit
// follows it.
char* writeDigits(char* out, const Rounded& r, int point, int last) {
  for (int i = 0; i < last; ++i) {
    *out++ = r.digits[i];
    if (i == point && i + 1 < last) *out++ = '.';
  }
  return out;
}

template <RoundFn round>
char* scientific(char* out, double value, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (!std::isfinite(value)) return writeExponent(writeMarker(out, value, decimals), 0);
  const Rounded r = roundValue<round>(value, decimals + 1);
  if (value < 0) *out++ = '-';
  return writeExponent(writeDigits(out, r, 0, r.count), r.exponent);
}

template <RoundFn round>
char* general(char* out, double value) {
  // Non-finite: the marker at exponent 0, so fixed notation, and its one appended zero
  // is a trailing zero: what remains is the marker with four decimals.
  if (!std::isfinite(value)) return writeMarker(out, value, 4);
  if (value == 0) {
    *out++ = '0';
    return out;
  }

  // Step 1: six significant digits, and X, the exponent of the rounded value.
  const Rounded r = roundValue<round>(value, kGeneralSignificant);
  const int x = r.exponent;
  if (value < 0) *out++ = '-';

  // Step 2: trailing zeros go, in either notation; the first digit is never zero.
  int kept = r.count;
  while (r.digits[kept - 1] == '0') --kept;

  // Step 3: scientific notation outside [-4, 6).
  if (x < -4 || x >= kGeneralSignificant) return writeExponent(writeDigits(out, r, 0, kept), x);

  // Step 4: fixed notation with 5 - X decimals: the same six digits with the point moved,
  // all digits before the point kept, zeros first for a negative X.
  if (x >= 0) return writeDigits(out, r, x, std::max(kept, x + 1));
  *out++ = '0';
  *out++ = '.';
  for (int i = -1; i > x; --i) *out++ = '0';
  return writeDigits(out, r, -1, kept);
}

}  // namespace

char* formatScientific(char* out, double value, int decimals) {
  return scientific<roundFast>(out, value, decimals);
}

char* formatScientificField(char* out, double value, int decimals, int width) {
  // The length is known before the digits are: sign, mantissa, e, sign, three digits.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const bool finite = std::isfinite(value);
  const bool minus = finite ? value < 0 : std::isnan(value) || value < 0;
  const int mantissa = finite ? (decimals == 0 ? 1 : decimals + 2) : std::max(decimals, 4) + 2;
  const int length = (minus ? 1 : 0) + mantissa + 5;
  const int blanks = std::max(0, std::min(width, kMaxNumberText) - length);
  std::memset(out, ' ', static_cast<std::size_t>(blanks));
  return formatScientific(out + blanks, value, decimals);
}

char* formatGeneral(char* out, double value) { return general<roundFast>(out, value); }

std::string formatGeneral(double value) {
  char text[kMaxNumberText];
  return std::string(text, formatGeneral(text, value));
}

char* formatScientificExact(char* out, double value, int decimals) {
  return scientific<roundExact>(out, value, decimals);
}

char* formatGeneralExact(char* out, double value) { return general<roundExact>(out, value); }

}  // namespace tavelo
