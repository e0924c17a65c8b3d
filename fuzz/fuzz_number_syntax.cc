// readFloat and readInteger on any text: where the number ends, whether one was found,
// and the value bit for bit must match the slow exact reference; the value must also
// match the C library's correctly rounded strtof on the matched text.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/exact_decimal.h"
#include "base/number_syntax.h"

namespace {

// `first` and `last` bound libFuzzer's exactly sized copy of the input, so that reading
// one character too far is seen; `text` is the same characters.
void checkFloat(const char* first, const char* last, const std::string& text) {
  float value = 0.25f;  // a target that no text gives, to see that a failure leaves it
  const tavelo::NumberResult result = tavelo::readFloat(first, last, value);
  float expected = 0.25f;
  const tavelo::fuzz::ReferenceNumber reference = tavelo::fuzz::referenceFloat(text, expected);
  if (result.found != reference.found) std::abort();
  if (!result.found) {
    if (result.ptr != first || std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(0.25f)) std::abort();
    return;
  }
  if (result.ptr != first + reference.length) std::abort();
  if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(expected)) std::abort();
  // The matched text holds only white space, sign, digits, point and exponent, which
  // strtof reads the same way (no hexadecimal or words can be inside it).
  const std::string matched = text.substr(0, reference.length);
  if (std::bit_cast<std::uint32_t>(std::strtof(matched.c_str(), nullptr)) != std::bit_cast<std::uint32_t>(expected))
    std::abort();
}

void checkInteger(const char* first, const char* last, const std::string& text) {
  int value = 12345;
  const tavelo::NumberResult result = tavelo::readInteger(first, last, value);
  int expected = 12345;
  const tavelo::fuzz::ReferenceNumber reference = tavelo::fuzz::referenceInteger(text, expected);
  if (result.found != reference.found || value != expected) std::abort();
  if (result.ptr != first + (reference.found ? reference.length : 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* first = reinterpret_cast<const char*>(data);
  const std::string text(first, size);
  checkFloat(first, first + size, text);
  checkInteger(first, first + size, text);
  return 0;
}
