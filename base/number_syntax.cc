#include "base/number_syntax.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>

namespace tavelo {
namespace {

constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* last) {
  while (p < last && isSpace(*p)) ++p;
  return p;
}

const char* skipDigits(const char* p, const char* last) {
  while (p < last && isDigit(*p)) ++p;
  return p;
}

// The decimal exponent of the first nonzero digit of a matched number, saturated far
// beyond the range of any float. Only its sign matters: it tells an overflow from an
// underflow when the conversion reports a result out of range.
long long leadingExponent(const char* intFirst, const char* intLast, const char* fracFirst, const char* fracLast,
                          const char* expFirst, const char* expLast) {
  long long exponent = 0;
  if (expFirst < expLast) {
    bool negative = false;
    const char* p = expFirst;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; p < expLast; ++p) {
      if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  for (const char* p = intFirst; p < intLast; ++p) {
    if (*p != '0') return exponent + (intLast - p) - 1;
  }
  for (const char* p = fracFirst; p < fracLast; ++p) {
    if (*p != '0') return exponent - (p - fracFirst) - 1;
  }
  return 0;
}

}  // namespace

NumberResult readFloat(const char* first, const char* last, float& value) {
  const char* p = skipSpace(first, last);
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* mantissa = p;

  const char* intLast = skipDigits(p, last);
  const char* fracFirst = intLast;
  const char* fracLast = intLast;
  if (intLast < last && *intLast == '.') {
    fracFirst = intLast + 1;
    fracLast = skipDigits(fracFirst, last);
  }
  if (intLast == mantissa && fracLast == fracFirst) return {first, false};
  p = fracLast;

  // An exponent counts only with at least one digit: "1e" and "1e+" read as 1.
  const char* expFirst = p;
  const char* expLast = p;
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    const char* digitsEnd = skipDigits(q, last);
    if (digitsEnd > q) {
      expFirst = p + 1;
      expLast = digitsEnd;
      p = digitsEnd;
    }
  }

  // from_chars rounds the decimal text correctly to the nearest float, ties to even. It
  // takes no '+', so the sign is applied here; a negation is exact.
  float magnitude = 0.0f;
  const auto [end, ec] = std::from_chars(mantissa, p, magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range || end != p) {
    magnitude = leadingExponent(mantissa, intLast, fracFirst, fracLast, expFirst, expLast) >= 0
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
  }
  value = negative ? -magnitude : magnitude;
  return {p, true};
}

const char* readShortDecimal(const char* first, const char* last, float& value) {
  // Powers of ten that are exact in single precision.
  static constexpr float kExactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const char* p = first;
  bool negative = false;
  if (p < last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t m = 0;
  int digits = 0;
  int decimals = 0;
  for (; p < last && isDigit(*p) && digits <= 18; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
  if (p < last && *p == '.') {
    for (++p; p < last && isDigit(*p) && digits <= 18; ++p, ++digits, ++decimals) {
      m = m * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (digits == 0 || digits > 18 || m > (std::uint64_t{1} << 24) || decimals > 10) return nullptr;
  if (p < last && (*p == 'e' || *p == 'E')) return nullptr;
  const float magnitude = static_cast<float>(m) / kExactPowers[decimals];
  value = negative ? -magnitude : magnitude;
  return p;
}

NumberResult readInteger(const char* first, const char* last, int& value) {
  const char* p = skipSpace(first, last);
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  p = skipDigits(p, last);
  if (p == digits) return {first, false};
  long long magnitude = 0;
  for (const char* d = digits; d < p; ++d) {
    magnitude = magnitude * 10 + (*d - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  value = signedValue > INT_MAX ? INT_MAX : static_cast<int>(signedValue);
  return {p, true};
}

}  // namespace tavelo
