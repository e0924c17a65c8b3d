// The micro-benchmarks' entry point: TAVELO_THREADS chooses the thread count as it does
// for the program, so that bench/run.sh can time the one-thread transform.

#include <cstdlib>

#include <benchmark/benchmark.h>

#include "base/parallel_for.h"

int main(int argc, char** argv) {
  if (const char* threads = std::getenv("TAVELO_THREADS")) tavelo::setWorkerCount(std::atoi(threads));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
