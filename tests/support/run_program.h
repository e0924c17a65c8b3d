#pragma once

// Runs a program with arguments and collects its exit status and both output streams.

#include <string>
#include <vector>

namespace tavelo::test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string standardOutput;
  std::string standardError;
};

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments);

// The tavelo executable under test, from the TAVELO_BINARY environment variable.
std::string taveloBinary();

}  // namespace tavelo::test
