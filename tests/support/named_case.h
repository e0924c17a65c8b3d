#pragma once

// Table-driven tests name their rows: `using tavelo::test::PrintTo;` in a test's own
// namespace makes GoogleTest print a row by its `name` instead of its bytes.

#include <concepts>
#include <ostream>
#include <string>

namespace tavelo::test {

template <class Row>
requires requires(const Row& row) {
  { row.name } -> std::convertible_to<const char*>;
}
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// For INSTANTIATE_TEST_SUITE_P: the row's name is the test's name.
struct RowName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace tavelo::test
