#include "tests/spectrum/scipy_reference.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavelo::test {
namespace {

const char* const kInterpreter = "/usr/bin/python3";

std::string scriptPath() { return std::string(TAVELO_SOURCE_DIR) + "/tests/spectrum/scipy_reference.py"; }

bool writeDoubles(const std::string& path, const std::vector<double>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
  return static_cast<bool>(out);
}

std::optional<std::vector<double>> readDoubles(const std::string& path) {
  const FileContent content = readFile(path);
  if (!content.exists || content.bytes.size() % 8 != 0) return std::nullopt;
  std::vector<double> values(content.bytes.size() / 8);
  std::copy(content.bytes.begin(), content.bytes.end(), reinterpret_cast<char*>(values.data()));
  return values;
}

std::optional<std::vector<double>> run(const std::vector<std::string>& arguments, const std::string& output) {
  const ProgramResult result = runProgram(kInterpreter, arguments);
  if (result.exitStatus != 0) {
    std::cerr << "reference failed (" << result.exitStatus << "): " << result.standardError << '\n';
    return std::nullopt;
  }
  return readDoubles(output);
}

}  // namespace

bool scipyAvailable() {
  static const bool available = runProgram(kInterpreter, {scriptPath(), "check"}).exitStatus == 0;
  return available;
}

std::optional<std::vector<double>> scipyReference(const std::string& command, const std::vector<double>& input,
                                                  const std::vector<std::string>& arguments) {
  const TempDir dir;
  const std::string in = dir.file("in.f8");
  const std::string out = dir.file("out.f8");
  if (!writeDoubles(in, input)) return std::nullopt;
  std::vector<std::string> all{scriptPath(), command, in, out};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return run(all, out);
}

std::optional<std::vector<double>> scipyWindow(const std::string& spec, std::size_t length) {
  const TempDir dir;
  const std::string out = dir.file("out.f8");
  return run({scriptPath(), "window", out, spec, std::to_string(length)}, out);
}

}  // namespace tavelo::test
