#include "input/table_number.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace tavelo {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

NumberStatus readTableNumber(std::string_view text, bool decimalComma, double& value) {
  const char mark = decimalComma ? ',' : '.';
  // Step 1: match the whole field against the form, remembering its parts.
  std::size_t p = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (p < n && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  const std::size_t mantissaFirst = p;
  std::size_t digits = 0;
  while (p < n && isDigit(text[p])) ++p, ++digits;
  if (p < n && text[p] == mark) {
    ++p;
    while (p < n && isDigit(text[p])) ++p, ++digits;
  }
  if (digits == 0) return NumberStatus::kNotNumber;
  const std::size_t mantissaLast = p;
  std::size_t exponentFirst = p;
  if (p < n && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    exponentFirst = p;
    if (p < n && (text[p] == '+' || text[p] == '-')) ++p;
    const std::size_t expDigits = p;
    while (p < n && isDigit(text[p])) ++p;
    if (p == expDigits) return NumberStatus::kNotNumber;
  }
  if (p != n) return NumberStatus::kNotNumber;

  // Step 2: std::from_chars takes no leading plus and only the point as the mark.
  std::string_view convert = text.substr(text[0] == '+' ? 1 : 0);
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
  const auto [end, ec] = std::from_chars(convert.data(), convert.data() + convert.size(), parsed);
  if (ec == std::errc::result_out_of_range) {
    // Step 3: beyond the range of double. Below it, the nearest double is a zero.
    const std::string_view mantissa = text.substr(mantissaFirst, mantissaLast - mantissaFirst);
    const std::string_view exponent = text.substr(exponentFirst, exponentFirst < n ? n - exponentFirst : 0);
    if (leadingExponent(mantissa, mark, exponent) > 0) return NumberStatus::kOutOfRange;
    value = negative ? -0.0 : 0.0;
    return NumberStatus::kNumber;
  }
  if (ec != std::errc() || end != convert.data() + convert.size()) return NumberStatus::kNotNumber;
  value = parsed;
  return NumberStatus::kNumber;
}

NumberStatus readTimeValue(std::string_view text, bool decimalComma, double& value) {
  const std::size_t firstColon = text.find(':');
  if (firstColon == std::string_view::npos) return readTableNumber(text, decimalComma, value);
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

}  // namespace tavelo
