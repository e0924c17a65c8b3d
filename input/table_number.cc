#include "input/table_number.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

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

}  // namespace

NumberScan scanTableNumber(const char* first, const char* last, bool decimalComma, double& value) {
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

  // Step 3: std::from_chars, which takes no leading plus and only the point as the mark.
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
