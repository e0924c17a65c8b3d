/*
 * Runs a program with the dynamic loader's debug output switched on and joins what the loader
 * wrote into one text, which tests can search for library names. Small helpers fill in argument
 * templates and make a short input.
 */
#include "tests/support/loader_report.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavelo::test {

LoaderReport runReporting(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::function<bool()>& inChild) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  LoaderReport report;
  report.run = runProgram(program, arguments, [&] {
    // The variables are set in the child, so the test's own environment stays as it was. A false
    // result here keeps the program from starting.
    return (!inChild || inChild()) && setenv("LD_DEBUG", "files", 1) == 0 &&
           setenv("LD_DEBUG_OUTPUT", (folder + "/loader").c_str(), 1) == 0;
  });
  // The loader appends the process id to the name, as in loader.1234, so the folder is listed;
  // files already in it are read too.
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    report.libraries += text.str();
  }
  return report;
}

std::string firstNamed(const std::string& libraries, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (libraries.find(name) != std::string::npos) return name;
  }
  return {};
}

std::vector<std::string> filledArguments(const std::vector<std::string>& arguments, const std::string& input,
                                         const std::string& folder) {
  std::vector<std::string> filled;
  for (std::string argument : arguments) {
    if (argument == "IN") argument = input;
    if (const std::size_t at = argument.find("OUT/"); at != std::string::npos) argument.replace(at, 4, folder + "/");
    filled.push_back(argument);
  }
  return filled;
}

std::string tenLines() {
  std::string text = "T: ten\nC: t v\nU: s V\n";
  // The second column repeats -2, 0, 2, -1, 1.
  for (int i = 0; i < 10; ++i)
    text.append(std::to_string(i)).append(" ").append(std::to_string((i * 7) % 5 - 2)).append("\n");
  return text;
}

}  // namespace tavelo::test
