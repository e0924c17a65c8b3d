// The table reader's number scan on any bytes: the scan that takes eight or sixteen bytes
// at a time must give the status, end and value bit for bit of the plain scan, which
// takes one character at a time, for a field cut anywhere in the text, and read nothing
// past the text (the text is an exactly sized copy, so ASan sees a byte too far).

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "input/table_number.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void expectSame(const tavelo::NumberScan& scan, double value, const tavelo::NumberScan& plain, double plainValue) {
  require(scan.status == plain.status);
  require(scan.end == plain.end);
  require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(plainValue));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte: the decimal comma or not; the second: where the field ends.
  const bool decimalComma = (data[0] & 1) != 0;
  const std::size_t length = size - 2;
  const std::size_t field = length == 0 ? 0 : data[1] % (length + 1);
  const std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(text.get(), data + 2, length);
  const char* const first = text.get();
  const char* const last = first + field;
  const char* const readable = first + length;

  double plainValue = 0.5;
  const tavelo::NumberScan plain = tavelo::scanTableNumberPlain(first, last, decimalComma, plainValue);
  double value = 0.5;
  const tavelo::NumberScan alone = tavelo::scanTableNumber(first, last, decimalComma, value);
  expectSame(alone, value, plain, plainValue);
  value = 0.5;
  const tavelo::NumberScan readOn = tavelo::scanTableNumber(first, last, readable, decimalComma, value);
  expectSame(readOn, value, plain, plainValue);
  return 0;
}
