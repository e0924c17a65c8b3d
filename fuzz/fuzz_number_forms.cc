// The number forms on any double, any decimals and any width: the fast forms must write
// the same bytes as the exact ones and as a reference built here from the C library's
// complete decimal expansion ("%.800e" prints every digit of a double), rounded by hand
// half away from zero; no form may write more than kMaxNumberText characters.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "output/number_forms.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string exponentText(int exponent) {
  char text[8];
  std::snprintf(text, sizeof text, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

// The significant digits of |value| rounded to `count` digits, half away from zero, and
// the decimal exponent of the first one. Zero gives zeros and exponent 0.
std::string roundedDigits(double value, int count, int& exponent) {
  exponent = 0;
  if (value == 0) return std::string(static_cast<std::size_t>(count), '0');
  static char expansion[1024];
  std::snprintf(expansion, sizeof expansion, "%.800e", std::fabs(value));
  std::string digits = std::string(1, expansion[0]) + std::string(expansion + 2, 800);
  exponent = std::atoi(std::strchr(expansion, 'e') + 1);
  const bool up = digits[static_cast<std::size_t>(count)] >= '5';
  digits.resize(static_cast<std::size_t>(count));
  if (up) {
    int i = count - 1;
    for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits = "1" + digits.substr(0, static_cast<std::size_t>(count - 1));
      ++exponent;
    }
  }
  return digits;
}

std::string sign(double value) { return (std::signbit(value) && value != 0) || std::isnan(value) ? "-" : ""; }

std::string referenceScientific(double value, int decimals) {
  if (!std::isfinite(value)) {
    std::string marker = std::string(std::isnan(value) ? "1.#IND" : "1.#INF");
    while (static_cast<int>(marker.size()) - 2 < decimals) marker += '0';
    return sign(value) + marker + "e+000";
  }
  int exponent;
  const std::string digits = roundedDigits(value, decimals + 1, exponent);
  std::string text = sign(value) + digits.substr(0, 1);
  if (decimals > 0) text += "." + digits.substr(1);
  return text + exponentText(exponent);
}

std::string referenceGeneral(double value) {
  if (!std::isfinite(value)) return sign(value) + (std::isnan(value) ? "1.#IND" : "1.#INF");
  if (value == 0) return "0";
  int exponent;
  const std::string digits = roundedDigits(value, 6, exponent);
  std::string mantissa;
  if (exponent >= -4 && exponent < 6) {
    mantissa = exponent >= 0 ? digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                                   digits.substr(static_cast<std::size_t>(exponent + 1))
                             : "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    mantissa = digits.substr(0, 1) + "." + digits.substr(1);
  }
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  return sign(value) + mantissa + (exponent >= -4 && exponent < 6 ? "" : exponentText(exponent));
}

// Each form writes into an exactly sized heap buffer, so that AddressSanitizer sees any
// character beyond kMaxNumberText.
template <class Form>
std::string written(Form form) {
  char* out = new char[tavelo::kMaxNumberText];
  char* end = form(out);
  require(end >= out && end <= out + tavelo::kMaxNumberText);
  std::string text(out, end);
  delete[] out;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const double value = input.ConsumeBool() ? static_cast<double>(input.ConsumeFloatingPoint<float>())
                                           : input.ConsumeFloatingPoint<double>();
  const int decimals = input.ConsumeIntegralInRange<int>(-3, 20);
  const int width = input.ConsumeIntegralInRange<int>(-3, 80);
  const int clamped = std::clamp(decimals, 0, tavelo::kMaxDecimals);

  const std::string scientific = written([&](char* out) { return tavelo::formatScientific(out, value, decimals); });
  require(scientific == referenceScientific(value, clamped));
  require(scientific == written([&](char* out) { return tavelo::formatScientificExact(out, value, decimals); }));

  const std::string field =
      written([&](char* out) { return tavelo::formatScientificField(out, value, decimals, width); });
  const std::size_t fieldWidth = static_cast<std::size_t>(std::clamp(width, 0, tavelo::kMaxNumberText));
  require(field == std::string(fieldWidth > scientific.size() ? fieldWidth - scientific.size() : 0, ' ') + scientific);

  const std::string general = written([&](char* out) { return tavelo::formatGeneral(out, value); });
  require(general == referenceGeneral(value));
  require(general == written([&](char* out) { return tavelo::formatGeneralExact(out, value); }));
  require(general == tavelo::formatGeneral(value));
  return 0;
}
