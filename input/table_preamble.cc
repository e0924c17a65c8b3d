/*
 * Classifies a line's key as a sampling interval, a rate or neither, then scans the number and
 * picks the unit that turns it into hertz. The three steps share one cursor over a copy without
 * quotes, so each starts where the one before stopped. The key's kind decides which unit table
 * applies and whether the result is a reciprocal or a product. Whatever does not fit on the way
 * ends in 0.
 */
#include "input/table_preamble.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "input/table_number.h"

namespace tavelo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isKeyEnd(char c) { return c == ',' || c == ';' || c == '\t' || c == '=' || c == ':'; }
bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The key without case, blanks, underscores, hyphens and points.
std::string normalKey(std::string_view key) {
  std::string out;
  // Only ASCII letters are folded, independent of the locale; other bytes pass through. "X_Inc."
  // becomes "xinc". Brackets stay, so a unit in brackets must be cut off before this.
  for (const char c : key) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') continue;
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

enum class KeyKind { kNone, kInterval, kRate };

KeyKind kindOf(std::string_view key) {
  // Entries must be spelled as normalKey leaves a key, or they can never match. The comparison is
  // of the whole key, not a prefix.
  static constexpr std::array<std::string_view, 8> kIntervals = {
      "sampleinterval", "samplinginterval", "sampleperiod", "samplingperiod", "xinc", "xincrement", "dt", "deltat"};
  static constexpr std::array<std::string_view, 5> kRates = {"samplingrate", "samplerate", "samplingfrequency",
                                                             "samplefrequency", "fs"};
  const std::string normal = normalKey(key);
  for (const std::string_view k : kIntervals) {
    if (normal == k) return KeyKind::kInterval;
  }
  for (const std::string_view k : kRates) {
    if (normal == k) return KeyKind::kRate;
  }
  return KeyKind::kNone;
}

// Seconds per unit of an interval.
std::optional<double> secondsPer(std::string_view unit) {
  if (unit.empty() || unit == "s" || unit == "sec") return 1.0;
  if (unit == "ms") return 1e-3;
  if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") return 1e-6;  // micro sign, Greek mu
  if (unit == "ns") return 1e-9;
  if (unit == "ps") return 1e-12;
  return std::nullopt;
}

// Hertz per unit of a rate.
std::optional<double> hertzPer(std::string_view unit) {
  if (unit.empty()) return 1.0;
  double scale = 1.0;
  std::string_view base = unit;
  if (unit.size() > 1) {
    const char prefix = unit.front();
    const std::string_view rest = unit.substr(1);
    // The prefix comes off only before these exact spellings: "MHz" gives 1e6 and "Hz", while
    // "mHz" stays whole and is refused below. "Hz" itself has the rest "z", so its H is not taken
    // for a prefix.
    const bool known = rest == "Hz" || rest == "S/s" || rest == "Sa/s" || rest == "sps" || rest == "SPS";
    if (known && (prefix == 'k' || prefix == 'K')) scale = 1e3, base = rest;
    if (known && prefix == 'M') scale = 1e6, base = rest;
    if (known && prefix == 'G') scale = 1e9, base = rest;
  }
  if (base == "Hz" || base == "hz" || base == "S/s" || base == "Sa/s" || base == "sps" || base == "SPS") return scale;
  return std::nullopt;
}

}  // namespace

double preambleFrequency(std::string_view line, bool decimalComma) {
  // Owns the characters that key, keyUnit and unit view, so it must not change once they are made.
  std::string text;
  for (const char c : line) {
    if (c != '"') text += c;
  }
  const char* const begin = text.data();
  const char* const end = begin + text.size();

  // Step 1: the key, up to a separator or a number after a blank.
  const char* p = begin;
  while (p < end && !isKeyEnd(*p) && !(p > begin && isBlank(p[-1]) && isNumberStart(*p))) ++p;
  // For "fs [Hz] 1000" the key still ends in a blank here; without the trim the bracket test below
  // would miss the unit.
  std::string_view key = trim(std::string_view(begin, static_cast<std::size_t>(p - begin)));
  std::string_view keyUnit;
  if (!key.empty() && (key.back() == ')' || key.back() == ']')) {
    const std::size_t open = key.find_last_of(key.back() == ')' ? '(' : '[');
    if (open != std::string_view::npos) {
      // The 2 takes off both brackets: "fs [Hz]" has 7 characters and open is 3, so 7 - 3 - 2
      // leaves the 2 of "Hz".
      keyUnit = trim(key.substr(open + 1, key.size() - open - 2));
      key = trim(key.substr(0, open));
    }
  }
  const KeyKind kind = kindOf(key);
  if (kind == KeyKind::kNone) return 0.0;

  // Step 2: the number after the separators.
  while (p < end && (isBlank(*p) || isKeyEnd(*p))) ++p;
  double value = 0.0;
  // The scan may stop before the end of the text, as in "10kHz", where it leaves the cursor at the
  // k.
  const NumberScan scan = scanTableNumber(p, end, decimalComma, value);
  if (scan.status != NumberStatus::kNumber) return 0.0;
  p = scan.end;

  // Step 3: the unit after it (directly, or after blanks or a separator), up to the next
  // separator; else the key's.
  while (p < end && (isBlank(*p) || *p == ',' || *p == ';')) ++p;
  const char* unitEnd = p;
  while (unitEnd < end && *unitEnd != ',' && *unitEnd != ';' && *unitEnd != '\t') ++unitEnd;
  std::string_view unit = trim(std::string_view(p, static_cast<std::size_t>(unitEnd - p)));
  if (unit.empty()) unit = keyUnit;

  double hertz = 0.0;
  if (kind == KeyKind::kInterval) {
    const std::optional<double> seconds = secondsPer(unit);
    if (!seconds) return 0.0;
    // An interval of 0.1 ms gives 1 / (0.1 * 1e-3), about 10000 Hz. A zero interval gives an
    // infinity, which the return below turns into 0.
    hertz = 1.0 / (value * *seconds);
  } else {
    const std::optional<double> scale = hertzPer(unit);
    if (!scale) return 0.0;
    hertz = value * *scale;
  }
  return hertz > 0.0 && std::isfinite(hertz) ? hertz : 0.0;
}

}  // namespace tavelo
