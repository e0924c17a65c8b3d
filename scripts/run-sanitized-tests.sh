#!/usr/bin/env bash
# Builds Tavelo and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs every test there; any sanitizer report fails the test it occurs in.
# Usage: scripts/run-sanitized-tests.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELO_SANITIZE=ON -DTAVELO_TESTS=ON "$@" >/dev/null
cmake --build build-asan -j "$(nproc)"
# Reports end the program with a failure; leaks are reports too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Leaks inside the libraries Tavelo calls are theirs (tests/lsan-suppressions.txt says
# which), and a suppression leaves no line on standard error, which tests compare.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0}"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
