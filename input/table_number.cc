#include "input/table_number.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelo {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 10^0 to 10^22: every one a double exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal exponent of the first nonzero digit of a matched number; only its sign is
// used, to tell an overflow from an underflow. Saturates far beyond any double.
long long leadingExponent(std::string_view mantissa, char mark, std::string_view exponent) {
  long long e = 0;
  bool negative = false;
  std::size_t i = 0;
  if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
  for (; i < exponent.size(); ++i) {
    if (e < 1'000'000'000'000LL) e = e * 10 + (exponent[i] - '0');
  }
  if (negative) e = -e;
  const std::size_t markAt = mantissa.find(mark);
  const std::size_t intDigits = markAt == std::string_view::npos ? mantissa.size() : markAt;
  for (std::size_t k = 0; k < mantissa.size(); ++k) {
    if (mantissa[k] == mark || mantissa[k] == '0') continue;
    return k < intDigits ? e + static_cast<long long>(intDigits - k) - 1 : e - static_cast<long long>(k - intDigits);
  }
  return 0;
}

// Eight bytes at a time, the first in the lowest byte (as a little-endian load gives them).
constexpr std::uint64_t everyByte(std::uint64_t byte) { return byte * 0x0101010101010101ULL; }

// How many of the eight bytes lead as digits, given the bytes with '0' taken out by an
// exclusive or (a digit is then 0 to 9, any other byte has a high nibble or is 10 or more).
// No byte carries into the next.
inline int leadingDigits(std::uint64_t t) {
  const std::uint64_t other = (t & everyByte(0xF0)) | (((t & everyByte(0x0F)) + everyByte(0x06)) & everyByte(0x10));
  return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of the first n (1 to 8) digits of t: shifted so that they are the last n of
// eight, behind zeros, then combined in pairs, fours and all eight by multiplications.
inline std::uint64_t valueOfDigits(std::uint64_t t, int n) {
  std::uint64_t v = t << (8 * (8 - n));
  v = v * 10 + (v >> 8);
  const std::uint64_t pairs = 0x000000FF000000FFULL;
  return ((v & pairs) * (100 + (1000000ULL << 32)) + ((v >> 16) & pairs) * (1 + (10000ULL << 32))) >> 32;
}

// Below it every integer is a double exactly.
constexpr std::uint64_t kExactSignificand = std::uint64_t{1} << 53;

constexpr std::uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Gathers the digits from p (none at or past last) into `significand` as the plain loop
// does, modulo 2^64, and returns where they end. Eight bytes are loaded while eight can
// be read before `readable`; the rest one at a time.
[[gnu::always_inline]] inline const char* takeDigits(const char* p, const char* last, const char* readable,
                                                     std::uint64_t& significand) {
  if constexpr (std::endian::native == std::endian::little) {
    while (readable - p >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, sizeof chunk);
      const std::uint64_t t = chunk ^ everyByte('0');
      int n = leadingDigits(t);
      if (last - p < n) n = static_cast<int>(last - p);
      if (n == 0) return p;
      significand = significand * kIntegerPowersOfTen[n] + valueOfDigits(t, n);
      p += n;
      if (n < 8) return p;
    }
  }
  for (; p < last && isDigit(*p); ++p) significand = significand * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// Step 3 of both scans: std::from_chars, which takes no leading plus and only the point as
// the mark, for a matched number [first, end) that the exact path cannot take.
NumberScan convertSlowly(const char* first, const char* end, const char* mantissaFirst, const char* mantissaLast,
                         const char* exponentFirst, bool negative, bool decimalComma, double& value) {
  const char mark = decimalComma ? ',' : '.';
  std::string_view convert(first + (*first == '+' ? 1 : 0),
                           static_cast<std::size_t>(end - first - (*first == '+' ? 1 : 0)));
  char local[64];
  std::string longer;
  if (decimalComma) {
    char* copy = local;
    if (convert.size() > sizeof local) {
      longer.assign(convert);
      copy = longer.data();
    }
    for (std::size_t i = 0; i < convert.size(); ++i) copy[i] = convert[i] == ',' ? '.' : convert[i];
    convert = std::string_view(copy, convert.size());
  }
  double parsed = 0.0;
  const auto [stop, ec] = std::from_chars(convert.data(), convert.data() + convert.size(), parsed);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of double. Below it, the nearest double is a zero.
    const std::string_view mantissa(mantissaFirst, static_cast<std::size_t>(mantissaLast - mantissaFirst));
    const std::string_view exponent(exponentFirst, static_cast<std::size_t>(end - exponentFirst));
    if (leadingExponent(mantissa, mark, exponent) > 0) return NumberScan{end, NumberStatus::kOutOfRange};
    value = negative ? -0.0 : 0.0;
    return NumberScan{end, NumberStatus::kNumber};
  }
  if (ec != std::errc() || stop != convert.data() + convert.size()) return NumberScan{first, NumberStatus::kNotNumber};
  value = parsed;
  return NumberScan{end, NumberStatus::kNumber};
}

}  // namespace

NumberScan scanTableNumberPlain(const char* first, const char* last, bool decimalComma, double& value) {
  const char mark = decimalComma ? ',' : '.';
  // Step 1: match the form at the start. On the way, gather the digits into an integer
  // (exact for up to 19 of them) and the power of ten that scales it.
  const char* p = first;
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const mantissaFirst = p;
  std::uint64_t significand = 0;
  for (; p < last && isDigit(*p); ++p) significand = significand * 10 + static_cast<unsigned>(*p - '0');
  std::size_t digits = static_cast<std::size_t>(p - mantissaFirst);
  long long scale = 0;
  if (p < last && *p == mark) {
    const char* const fractionFirst = ++p;
    for (; p < last && isDigit(*p); ++p) significand = significand * 10 + static_cast<unsigned>(*p - '0');
    digits += static_cast<std::size_t>(p - fractionFirst);
    scale = -(p - fractionFirst);
  }
  if (digits == 0) return NumberScan{first, NumberStatus::kNotNumber};
  const char* const mantissaLast = p;
  const char* exponentFirst = p;
  if (p < last && (*p == 'e' || *p == 'E')) {
    exponentFirst = ++p;
    bool negativeExponent = false;
    if (p < last && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    const char* const exponentDigits = p;
    long long exponent = 0;
    for (; p < last && isDigit(*p); ++p) {
      if (exponent < 1'000'000'000LL) exponent = exponent * 10 + (*p - '0');
    }
    if (p == exponentDigits) return NumberScan{first, NumberStatus::kNotNumber};
    scale += negativeExponent ? -exponent : exponent;
  }
  const char* const end = p;

  // Step 2: the exact fast path. A significand below 2^53 and a power of ten up to 10^22
  // are both doubles exactly, so one multiplication or division rounds correctly.
  constexpr std::uint64_t kExactSignificand = std::uint64_t{1} << 53;
  if (digits <= 19 && significand <= kExactSignificand && scale >= -22 && scale <= 22) {
    const double m = static_cast<double>(significand);
    const double result = scale >= 0 ? m * kPowersOfTen[scale] : m / kPowersOfTen[-scale];
    value = negative ? -result : result;
    return NumberScan{end, NumberStatus::kNumber};
  }

  return convertSlowly(first, end, mantissaFirst, mantissaLast, exponentFirst, negative, decimalComma, value);
}

NumberScan scanTableNumber(const char* first, const char* last, bool decimalComma, double& value) {
  return scanTableNumber(first, last, last, decimalComma, value);
}

NumberScan scanTableNumber(const char* first, const char* last, const char* readable, bool decimalComma,
                           double& value) {
  const char mark = decimalComma ? ',' : '.';
  // The sign is taken without a branch: in a signal's column it is as often one as the
  // other, and a mispredicted branch costs more than the rest of a short number.
  const char* p = first;
  const char c = p < last ? *p : '\0';
  const bool negative = c == '-';
  p += static_cast<int>(negative || c == '+');
  const char* const mantissaFirst = p;
#if defined(__SSE2__)
  // The common field, digits, the mark and digits (at most eight each) and no exponent,
  // in one look at sixteen bytes: where it ends follows from two masks, with no branch on
  // each digit, so that the scan of the next field need not wait for this one's digits.
  if (readable - mantissaFirst >= 24) {
    const std::ptrdiff_t room = last - mantissaFirst;
    const unsigned inField = room >= 16 ? 0xFFFFu : (1u << room) - 1u;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mantissaFirst));
    const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
    const unsigned digitBits = static_cast<unsigned>(_mm_movemask_epi8(isDigit)) & inField;
    const unsigned markBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(mark))));
    const int whole = std::countr_one(digitBits);
    if (whole <= 8 && ((markBits & inField) >> whole & 1u) != 0) {
      const int fraction = std::countr_one(digitBits >> (whole + 1));
      const int length = whole + 1 + fraction;
      const char* const stop = mantissaFirst + length;
      if (fraction <= 8 && length < 16 && length > 1 && (stop == last || (*stop != 'e' && *stop != 'E'))) {
        std::uint64_t wholeBytes = 0;
        std::uint64_t fractionBytes = 0;
        std::memcpy(&wholeBytes, mantissaFirst, sizeof wholeBytes);
        std::memcpy(&fractionBytes, mantissaFirst + whole + 1, sizeof fractionBytes);
        const std::uint64_t wholeValue = whole == 0 ? 0 : valueOfDigits(wholeBytes ^ everyByte('0'), whole);
        const std::uint64_t fractionValue = fraction == 0 ? 0 : valueOfDigits(fractionBytes ^ everyByte('0'), fraction);
        const std::uint64_t significand = wholeValue * kIntegerPowersOfTen[fraction] + fractionValue;
        if (significand > kExactSignificand) {
          return convertSlowly(first, stop, mantissaFirst, stop, stop, negative, decimalComma, value);
        }
        const double result = static_cast<double>(significand) / kPowersOfTen[fraction];
        value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(result) | (std::uint64_t{negative} << 63));
        return NumberScan{stop, NumberStatus::kNumber};
      }
    }
  }
#endif
  std::uint64_t significand = 0;
  p = takeDigits(p, last, readable, significand);
  std::size_t digits = static_cast<std::size_t>(p - mantissaFirst);
  long long scale = 0;
  if (p < last && *p == mark) {
    const char* const fractionFirst = ++p;
    p = takeDigits(p, last, readable, significand);
    digits += static_cast<std::size_t>(p - fractionFirst);
    scale = -(p - fractionFirst);
  }
  if (digits == 0) return NumberScan{first, NumberStatus::kNotNumber};
  const char* const mantissaLast = p;
  const char* exponentFirst = p;
  if (p < last && (*p == 'e' || *p == 'E')) {
    exponentFirst = ++p;
    bool negativeExponent = false;
    if (p < last && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    const char* const exponentDigits = p;
    long long exponent = 0;
    for (; p < last && isDigit(*p); ++p) {
      if (exponent < 1'000'000'000LL) exponent = exponent * 10 + (*p - '0');
    }
    if (p == exponentDigits) return NumberScan{first, NumberStatus::kNotNumber};
    scale += negativeExponent ? -exponent : exponent;
  }
  const char* const end = p;
  if (digits <= 19 && significand <= kExactSignificand && scale >= -22 && scale <= 22) {
    const double m = static_cast<double>(significand);
    const double result = scale >= 0 ? m * kPowersOfTen[scale] : m / kPowersOfTen[-scale];
    value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(result) | (std::uint64_t{negative} << 63));
    return NumberScan{end, NumberStatus::kNumber};
  }
  return convertSlowly(first, end, mantissaFirst, mantissaLast, exponentFirst, negative, decimalComma, value);
}

NumberStatus readTableNumber(std::string_view text, bool decimalComma, double& value) {
  double parsed = 0.0;
  const char* const last = text.data() + text.size();
  const NumberScan scan = scanTableNumber(text.data(), last, decimalComma, parsed);
  if (scan.status == NumberStatus::kNotNumber || scan.end != last) return NumberStatus::kNotNumber;
  if (scan.status == NumberStatus::kNumber) value = parsed;
  return scan.status;
}

NumberStatus readTimeValue(std::string_view text, bool decimalComma, double& value) {
  const NumberStatus number = readTableNumber(text, decimalComma, value);
  const std::size_t firstColon = number == NumberStatus::kNotNumber ? text.find(':') : std::string_view::npos;
  if (firstColon == std::string_view::npos) return number;
  // Clock time: one or two whole parts before the seconds, each of digits only; the
  // parts after the first have two digits, as a clock shows them.
  double whole = 0.0;
  std::size_t from = 0;
  int parts = 0;
  for (std::size_t colon = firstColon; colon != std::string_view::npos; colon = text.find(':', from)) {
    const std::string_view part = text.substr(from, colon - from);
    if (part.empty() || (parts > 0 && part.size() != 2) || ++parts > 2) return NumberStatus::kNotNumber;
    for (const char c : part) {
      if (!isDigit(c)) return NumberStatus::kNotNumber;
    }
    if (parts > 1 && part[0] > '5') return NumberStatus::kNotNumber;
    double partValue = 0.0;
    std::from_chars(part.data(), part.data() + part.size(), partValue);
    whole = whole * 60.0 + partValue;
    from = colon + 1;
  }
  const std::string_view seconds = text.substr(from);
  if (seconds.size() < 2 || !isDigit(seconds[0]) || !isDigit(seconds[1]) || seconds[0] > '5' ||
      (seconds.size() > 2 && seconds[2] != (decimalComma ? ',' : '.'))) {
    return NumberStatus::kNotNumber;
  }
  double secondsValue = 0.0;
  if (readTableNumber(seconds, decimalComma, secondsValue) != NumberStatus::kNumber) return NumberStatus::kNotNumber;
  value = whole * 60.0 + secondsValue;
  return NumberStatus::kNumber;
}

int printedDecimals(std::string_view text, bool decimalComma) {
  const char mark = decimalComma ? ',' : '.';
  const std::size_t markAt = text.find(mark);
  int decimals = 0;
  std::size_t i = markAt == std::string_view::npos ? 0 : markAt + 1;
  if (markAt != std::string_view::npos) {
    for (; i < text.size() && isDigit(text[i]); ++i) ++decimals;
  }
  const std::size_t e = text.find_first_of("eE", markAt == std::string_view::npos ? 0 : markAt);
  if (e == std::string_view::npos) return decimals;
  i = e + 1;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int exponent = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
  }
  return negative ? decimals + exponent : decimals - exponent;
}

}  // namespace tavelo
