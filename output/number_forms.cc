#include "output/number_forms.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "output/six_digits.h"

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
void readScientific(const char* text, const char* last, int count, char* digits, int& exponent) {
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
  const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, precision);
  char digits[kMaxSignificant + 1];
  readScientific(text, result.ptr, count + 1, digits, r.exponent);
  // Step 3: cut and round.
  r.count = count;
  std::memcpy(r.digits, digits, static_cast<std::size_t>(count));
  if (digits[count] >= '5') roundUp(r);
}

// Quick rounding for at most kQuickDigits digits, in double arithmetic; false when it
// cannot decide, and then `r` is untouched.
//
// Step 1: X0 = floor(e2 * log10(2)) for magnitude in [2^e2, 2^(e2+1)), so the exponent X
// of the value is X0 or X0 + 1.
// Step 2: the scaled value S = magnitude * 10^(count-1-X) is formed by one product with
// the power of ten as the compiler rounds it, two roundings in all, so within 2^-51 of S
// relative; with S below 10^9 < 2^30 that is below 2^-21 absolute.
// Step 3: S lies in [10^(count-1), 10^count) once X is right; a computed S within 2^-40
// of either end is left undecided. Rounding to nearest gives the same integer for S and
// for its computed value unless a half-integer lies between them, so a computed fraction
// farther than 2^-18 from one half decides the digits; nearer (every exact tie among
// them) is left to the conversions.
constexpr int kQuickDigits = 9;
constexpr int kQuickMaxScale = 64;
constexpr double kPowersOfTen[2 * kQuickMaxScale + 1] = {
    1e-64, 1e-63, 1e-62, 1e-61, 1e-60, 1e-59, 1e-58, 1e-57, 1e-56, 1e-55, 1e-54, 1e-53, 1e-52, 1e-51, 1e-50,
    1e-49, 1e-48, 1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35,
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20,
    1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
    1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,
    1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,
    1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,
    1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52,  1e53,  1e54,  1e55,
    1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63,  1e64};

constexpr double powerOfTen(int k) { return kPowersOfTen[k + kQuickMaxScale]; }

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The six digits of `digits` (in [100000, 999999]) as text.
void writeSixDigits(char* out, std::uint32_t digits) {
  const std::uint32_t top = digits / 10000;  // the first two digits
  const std::uint32_t rest = digits % 10000;
  std::memcpy(out, kTwoDigits + 2 * top, 2);
  std::memcpy(out + 2, kTwoDigits + 2 * (rest / 100), 2);
  std::memcpy(out + 4, kTwoDigits + 2 * (rest % 100), 2);
}

// Whether a double is a widened float: then six digits come from roundSixDigits.
bool isFloatValued(double magnitude) {
  return magnitude <= std::numeric_limits<float>::max() &&
         static_cast<double>(static_cast<float>(magnitude)) == magnitude;
}

// "%14.5e" of a finite nonzero float: fourteen characters.
char* floatField(char* out, float value) {
  const SixDigits six = roundSixDigits(std::fabs(value));
  // Straight into `out`: a staging buffer read back wider than it was written stalls.
  const std::uint32_t decimals = six.digits % 100000;
  out[0] = ' ';
  out[1] = std::signbit(value) ? '-' : ' ';
  out[2] = static_cast<char>('0' + six.digits / 100000);
  out[3] = '.';
  std::memcpy(out + 4, kTwoDigits + 2 * (decimals / 1000), 2);
  std::memcpy(out + 6, kTwoDigits + 2 * (decimals / 10 % 100), 2);
  out[8] = static_cast<char>('0' + decimals % 10);
  out[9] = 'e';
  out[10] = six.exponent < 0 ? '-' : '+';
  const int e = six.exponent < 0 ? -six.exponent : six.exponent;  // at most 45
  out[11] = '0';
  std::memcpy(out + 12, kTwoDigits + 2 * e, 2);
  return out + 14;
}

bool roundQuick(double magnitude, int count, Rounded& r) {
  const int biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
  if (count > kQuickDigits || biased == 0) return false;  // subnormals go the long way
  // Step 1. 78913 / 2^18 is log10(2) to seven digits: exact floors for |e2| < 2^11.
  int x = ((biased - 1023) * 78913) >> 18;
  const int k = count - 1 - x;
  if (k > kQuickMaxScale || k - 1 < -kQuickMaxScale) return false;
  // Step 2, for X0 and, when the scaled value reaches 10^count, for X0 + 1.
  const double low = powerOfTen(count - 1);
  const double high = powerOfTen(count);
  const double atX0 = magnitude * powerOfTen(k);
  const double atX1 = magnitude * powerOfTen(k - 1);
  const bool up = atX0 >= high;  // chosen without a branch: it goes either way at random
  const double scaled = up ? atX1 : atX0;
  x += up ? 1 : 0;
  // Step 3.
  if (!(scaled > low * (1 + 0x1p-40) && scaled < high * (1 - 0x1p-40))) return false;
  const auto whole = static_cast<std::uint32_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= 0x1p-18) return false;
  std::uint32_t digits = whole + (fraction > 0.5 ? 1 : 0);
  if (digits == static_cast<std::uint32_t>(high)) {
    digits = static_cast<std::uint32_t>(low);
    ++x;
  }
  int i = count;
  for (; i >= 2; i -= 2) {
    std::memcpy(r.digits + i - 2, kTwoDigits + 2 * (digits % 100), 2);
    digits /= 100;
  }
  if (i == 1) r.digits[0] = static_cast<char>('0' + digits);
  r.count = count;
  r.exponent = x;
  return true;
}

// Fast rounding, the same result as roundExact. std::to_chars rounds correctly to the
// nearest, but an exact tie goes to even, not away from zero.
void roundFast(double magnitude, int count, Rounded& r) {
  if (count == kGeneralSignificant && isFloatValued(magnitude)) {
    const SixDigits six = roundSixDigits(static_cast<float>(magnitude));
    writeSixDigits(r.digits, six.digits);
    r.count = count;
    r.exponent = six.exponent;
    return;
  }
  if (roundQuick(magnitude, count, r)) return;

  // Step 1: two guard digits. Whatever the conversion did with its own last digit, the
  // exact value lies within half a unit of that digit of the guard text, so guard digits
  // below 50 mean the exact cut part is below one half, and above 50 above one half.
  char text[48];
  auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count + 1);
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
  result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1);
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

char* formatScientific(char* out, double value, int decimals) { return scientific<roundFast>(out, value, decimals); }

char* formatScientificField(char* out, double value, int decimals, int width) {
  if (decimals == kGeneralSignificant - 1 && width == kFloatFieldWidth && std::isfinite(value) && value != 0 &&
      isFloatValued(std::fabs(value))) {
    return floatField(out, static_cast<float>(value));
  }
  // The length is known before the digits are: sign, mantissa, e, sign, three digits.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  // The common case, a finite nonzero value that rounds quickly, written in one go.
  Rounded r;
  if (std::isfinite(value) && value != 0 && roundQuick(std::fabs(value), decimals + 1, r)) {
    const int minus = std::signbit(value) ? 1 : 0;
    const int length = minus + (decimals == 0 ? 1 : decimals + 2) + 5;
    const int blanks = std::max(0, std::min(width, kMaxNumberText) - length);
    std::memset(out, ' ', static_cast<std::size_t>(blanks + 1));
    out += blanks;
    out[0] = minus ? '-' : ' ';  // overwritten by the first digit when there is no sign
    out += minus;
    *out++ = r.digits[0];
    if (decimals > 0) {
      *out++ = '.';
      std::memcpy(out, r.digits + 1, static_cast<std::size_t>(decimals));
      out += decimals;
    }
    return writeExponent(out, r.exponent);
  }
  const bool finite = std::isfinite(value);
  const bool minus = finite ? value < 0 : std::isnan(value) || value < 0;
  const int mantissa = finite ? (decimals == 0 ? 1 : decimals + 2) : std::max(decimals, 4) + 2;
  const int length = (minus ? 1 : 0) + mantissa + 5;
  const int blanks = std::max(0, std::min(width, kMaxNumberText) - length);
  std::memset(out, ' ', static_cast<std::size_t>(blanks));
  return formatScientific(out + blanks, value, decimals);
}

char* formatFloatField(char* out, float value) {
  if (std::isfinite(value) && value != 0) return floatField(out, value);
  return formatScientificField(out, value, kGeneralSignificant - 1, kFloatFieldWidth);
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
