#pragma once

// Runs tests/spectrum/scipy_reference.py under Debian's interpreter, which has numpy and
// scipy (the first python3 on PATH may not), passing arrays through raw double files. Each
// result is kept in the build tree (TAVELO_REFERENCE_CACHE), named by a hash of the
// script, the numpy and scipy versions, the command, its arguments and the input, so the
// references are computed once per build, not once per test run.

#include <optional>
#include <string>
#include <vector>

namespace tavelo::test {

// Whether /usr/bin/python3 imports scipy.signal; asked once per test program.
bool scipyAvailable();

// The doubles the script writes for `command` on `input` with the extra arguments, or
// nothing when it fails (its standard error goes to the test log).
std::optional<std::vector<double>> scipyReference(const std::string& command, const std::vector<double>& input,
                                                  const std::vector<std::string>& arguments);

// The same from another script beside it in tests/spectrum/ that takes COMMAND IN OUT
// ARGUMENTS... as scipy_reference.py does.
std::optional<std::vector<double>> scriptReference(const std::string& script, const std::string& command,
                                                   const std::vector<double>& input,
                                                   const std::vector<std::string>& arguments);

// The window as scipy.signal.get_window(spec, length, fftbins=True) gives it.
std::optional<std::vector<double>> scipyWindow(const std::string& spec, std::size_t length);

// The message for GTEST_SKIP when scipy is missing.
inline constexpr const char* kNoScipy = "/usr/bin/python3 cannot import scipy.signal: no reference";

}  // namespace tavelo::test
