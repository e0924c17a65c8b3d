#pragma once

// What the dynamic loader reports of a run of a program: every library it maps, at the
// start and later, of every process of the run.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace tavelo::test {

struct LoaderReport {
  ProgramResult run;
  std::string libraries;  // the loader's lines, of every process of the run
};

// Runs `program` with the loader reporting into files in `folder` (made when missing);
// `inChild`, where given, sets more of what the program inherits, as for runProgram.
LoaderReport runReporting(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::function<bool()>& inChild = {});

// The first of `names` that `libraries` mentions, or "" when none.
std::string firstNamed(const std::string& libraries, std::initializer_list<const char*> names);

// `arguments` with "IN" replaced by `input` and "OUT/" (anywhere in an argument) by the
// folder `folder` with a slash.
std::vector<std::string> filledArguments(const std::vector<std::string>& arguments, const std::string& input,
                                         const std::string& folder);

// The lines of a small two-column input of ten samples, with its head.
std::string tenLines();

}  // namespace tavelo::test
