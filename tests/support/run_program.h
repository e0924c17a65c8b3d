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

// For `inChild`: a writer process that opens its target with `openTarget` (in the
// writer), puts `content` into it and ends. False when it cannot be started.
bool startWriter(const std::string& content, const std::function<int()>& openTarget);

// For `inChild`: descriptor `target` of the program becomes the read end of a pipe that a
// writer fills, as a shell does for `cat FILE |` (0) and for `<(cat FILE)` (another number).
bool pipeInto(int target, const std::string& content);

// The tavelo executable under test, from the TAVELO_BINARY environment variable.
std::string taveloBinary();

}  // namespace tavelo::test
