#pragma once

// Runs a reference script under Debian's interpreter, which has numpy and scipy (the first
// python3 on PATH may not). Under CTest the scripts run in forks of one interpreter that
// has imported both already (tests/support/python_server.py, listening on the build
// tree's TAVELO_PYTHON_SOCKET, started by the fixture `python_server`); without it, the
// interpreter is started for the script.

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace tavelo::test {

// As runProgram of the interpreter (TAVELO_NUMPY_PYTHON, /usr/bin/python3 by default) with
// {script, arguments...}, in the working directory.
ProgramResult runPython(const std::string& script, const std::vector<std::string>& arguments);

}  // namespace tavelo::test
