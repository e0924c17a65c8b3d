#pragma once

// Runs a program with arguments and collects its exit status and both output streams.

#include <functional>
#include <string>
#include <vector>

namespace tavelo::test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string standardOutput;
  std::string standardError;
};

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments);

// The same, with `inChild` run in the child just before the program starts, to set what
// the program inherits (resource limits, signal dispositions, user and group ids); when
// it returns false the child exits with status 126 without starting the program.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<bool()>& inChild);

// The tavelo executable under test, from the TAVELO_BINARY environment variable.
std::string taveloBinary();

}  // namespace tavelo::test
