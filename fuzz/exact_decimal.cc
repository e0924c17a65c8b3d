/*
 * Parses a float or an integer from the start of a text and converts it without rounding until the
 * last step, so the result can serve as a reference. The float parser reduces the text to a digit
 * string and a power of ten, and convert turns these into a fraction of two big integers. It then
 * scales that fraction by a power of two until the integer quotient is the significand and the
 * remainder decides the rounding. The integer parser needs only saturating 64-bit arithmetic.
 */
#include "fuzz/exact_decimal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavelo::fuzz {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Unsigned big integer, 32-bit limbs, least significant first, no leading zero limbs.
using Big = std::vector<std::uint32_t>;

void trim(Big& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// Zero is the empty vector: multiplying it yields just the addend, and a zero addend leaves it
// empty.
void mulAdd(Big& a, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::uint32_t& limb : a) {
    const std::uint64_t t = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
  trim(a);
}

// Needs a non-negative exponent. 10^9 is the largest power of ten that fits one limb, so 10^20
// takes two steps of 10^9 and two of 10.
Big powerOfTen(long long exponent) {
  Big a{1};
  for (; exponent >= 9; exponent -= 9) mulAdd(a, 1'000'000'000u, 0);
  for (; exponent > 0; --exponent) mulAdd(a, 10, 0);
  return a;
}

long long bitLength(const Big& a) {
  if (a.empty()) return 0;
  long long bits = static_cast<long long>(a.size() - 1) * 32;
  for (std::uint32_t top = a.back(); top != 0; top >>= 1) ++bits;
  return bits;
}

Big shiftLeft(const Big& a, long long bits) {
  // Shifting zero would otherwise leave zero limbs on top, which compare and bitLength do not
  // expect.
  if (a.empty()) return a;
  Big r(static_cast<std::size_t>(bits / 32), 0);
  const int s = static_cast<int>(bits % 32);
  std::uint32_t carry = 0;
  for (std::uint32_t limb : a) {
    // A whole-limb shift is handled apart because shifting a 32-bit limb right by 32 is undefined.
    r.push_back(s == 0 ? limb : (limb << s) | carry);
    carry = s == 0 ? 0 : limb >> (32 - s);
  }
  if (carry != 0) r.push_back(carry);
  return r;
}

int compare(const Big& a, const Big& b) {
  // The limb count decides only because neither number has leading zero limbs.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void subtract(Big& a, const Big& b) {  // a >= b
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t t = std::int64_t{a[i]} - borrow - (i < b.size() ? std::int64_t{b[i]} : 0);
    borrow = t < 0;
    if (t < 0) t += std::int64_t{1} << 32;
    a[i] = static_cast<std::uint32_t>(t);
  }
  trim(a);
}

// floor(num / den) for a quotient below 2^26, and the remainder left in num.
std::uint32_t divideSmallQuotient(Big& num, const Big& den) {
  std::uint32_t q = 0;
  // Binary long division from the highest bit down: once a bit is handled, num is below den
  // shifted by that bit, so each bit is subtracted at most once.
  for (int bit = 26; bit >= 0; --bit) {
    const Big shifted = shiftLeft(den, bit);
    if (compare(num, shifted) >= 0) {
      subtract(num, shifted);
      q |= std::uint32_t{1} << bit;
    }
  }
  return q;
}

// The float nearest to digits * 10^exponent (digits without leading zeros, not empty).
float convert(const std::string& digits, long long exponent) {
  const long long k = static_cast<long long>(digits.size());
  // 10^(k-1+E) <= value < 10^(k+E): beyond 10^39 every value overflows, below 10^-46
  // (less than half the smallest subnormal, 2^-150 > 7e-46) every value is zero.
  if (k - 1 + exponent > 39) return std::numeric_limits<float>::infinity();
  // The two range exits also keep powerOfTen short, since a saturated exponent near 10^12 never
  // reaches it.
  if (k + exponent < -46) return 0.0f;

  Big num;
  for (char c : digits) mulAdd(num, 10, static_cast<std::uint32_t>(c - '0'));
  Big den{1};
  if (exponent >= 0) {
    const Big scale = powerOfTen(exponent);
    Big product(num.size() + scale.size(), 0);
    for (std::size_t i = 0; i < num.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < scale.size(); ++j) {
        const std::uint64_t t = std::uint64_t{num[i]} * scale[j] + product[i + j] + carry;
        product[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      // Earlier rows have not reached this limb, so the carry is stored rather than added.
      product[i + scale.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(product);
    num = product;
  } else {
    den = powerOfTen(-exponent);
  }

  // value = num / den; find e with 2^23 <= value / 2^e < 2^24, e not below -149.
  long long e = bitLength(num) - bitLength(den) - 24;
  for (;;) {
    if (e < -149) e = -149;
    Big n = e < 0 ? shiftLeft(num, -e) : num;
    const Big d = e > 0 ? shiftLeft(den, e) : den;
    if (compare(n, shiftLeft(d, 24)) >= 0) {
      ++e;
      continue;
    }
    // At e = -149 a quotient below 2^23 is accepted; that is a subnormal.
    if (compare(n, shiftLeft(d, 23)) < 0 && e > -149) {
      --e;
      continue;
    }
    std::uint32_t q = divideSmallQuotient(n, d);
    const int half = compare(shiftLeft(n, 1), d);
    // n now holds the remainder. 16777217 gives q = 8388608 with remainder 1 of 2, a tie; q is
    // even and stays, giving 16777216.
    if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
    if (q == (std::uint32_t{1} << 24)) {
      q >>= 1;
      ++e;
    }
    // With q at least 2^23, e = 105 means 2^128 or more, while e = 104 still holds the largest
    // finite float.
    if (e + 24 > 128) return std::numeric_limits<float>::infinity();
    return static_cast<float>(std::ldexp(static_cast<double>(q), static_cast<int>(e)));
  }
}

}  // namespace

ReferenceNumber referenceFloat(std::string_view text, float& value) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  long long exponent = 0;
  std::size_t mantissaDigits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++mantissaDigits) digits += text[i];
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    for (; j < text.size() && isDigit(text[j]); ++j, ++mantissaDigits, --exponent) digits += text[j];
    // A point counts only with a digit on either side: "5." matches two characters, "." alone
    // none.
    if (mantissaDigits > 0) i = j;
  }
  if (mantissaDigits == 0) return {0, false};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
    long long written = 0;
    const std::size_t expStart = j;
    // Saturated far beyond any float, and far beyond any digit count that fits memory.
    for (; j < text.size() && isDigit(text[j]); ++j)
      written = std::min(written * 10 + (text[j] - '0'), 1'000'000'000'000LL);
    // Without exponent digits i stays put, so "1e+" matches just "1".
    if (j > expStart) {
      exponent += expNegative ? -written : written;
      i = j;
    }
  }
  const std::size_t firstNonzero = digits.find_first_not_of('0');
  float magnitude = 0.0f;
  if (firstNonzero != std::string::npos) {
    // Trailing zeros only scale.
    std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - 1 - last);
    magnitude = convert(digits.substr(firstNonzero, last + 1 - firstNonzero), exponent);
  }
  // Negating a zero magnitude keeps the sign, so "-0" gives negative zero.
  value = negative ? -magnitude : magnitude;
  return {i, true};
}

ReferenceNumber referenceInteger(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  long long magnitude = 0;
  // Capping at 2^40 prevents overflow however many digits follow, yet stays beyond the int range,
  // so the clamp below still yields the limit.
  for (; i < text.size() && isDigit(text[i]); ++i) magnitude = std::min(magnitude * 10 + (text[i] - '0'), 1LL << 40);
  if (i == start) return {0, false};
  const long long v = negative ? -magnitude : magnitude;
  value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return {i, true};
}

}  // namespace tavelo::fuzz
