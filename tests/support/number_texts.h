#pragma once

// The number forms as strings, for tests: each writes into a buffer of kMaxNumberText
// characters and returns what was written.

#include <string>

#include "output/number_forms.h"

namespace tavelo::test {

inline std::string scientific(double value, int decimals) {
  char text[kMaxNumberText];
  return {text, formatScientific(text, value, decimals)};
}
inline std::string scientificExact(double value, int decimals) {
  char text[kMaxNumberText];
  return {text, formatScientificExact(text, value, decimals)};
}
inline std::string scientificField(double value, int decimals, int width) {
  char text[kMaxNumberText];
  return {text, formatScientificField(text, value, decimals, width)};
}
inline std::string floatField(float value) {
  char text[kMaxNumberText];
  return {text, formatFloatField(text, value)};
}
inline std::string general(double value) {
  char text[kMaxNumberText];
  return {text, formatGeneral(text, value)};
}
inline std::string generalExact(double value) {
  char text[kMaxNumberText];
  return {text, formatGeneralExact(text, value)};
}
// The reference of the float field: the exact scientific form, right-aligned in fourteen.
inline std::string exactFloatField(float value) {
  const std::string exact = scientificExact(value, 5);
  return std::string(exact.size() < 14 ? 14 - exact.size() : 0, ' ') + exact;
}

}  // namespace tavelo::test
