/*
 * Times three ways of writing numbers as text over the same 65,536 seeded values, each reported as
 * numbers per second; every call overwrites one stack buffer.
 */
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "output/number_forms.h"

namespace tavelo {
namespace {

std::vector<double> spectrumLikeValues() {
  std::mt19937 generator(3);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> values(1 << 16);
  // Powers of two from -30 to 30 spread the magnitudes over some eighteen decades: 0.5 with
  // exponent 10 becomes 512.
  for (double& v : values) v = std::ldexp(mantissa(generator), exponent(generator));
  return values;
}

template <char* (*form)(char*, double, int)>
void scientificOf(benchmark::State& state) {
  const std::vector<double> values = spectrumLikeValues();
  char text[kMaxNumberText];
  for (auto _ : state) {
    for (const double v : values) benchmark::DoNotOptimize(form(text, v, 5));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}

// Fixes the width at 14, so that the four-argument formatter fits the template's three-argument
// signature.
char* field(char* out, double value, int decimals) { return formatScientificField(out, value, decimals, 14); }

// The spectrum lines' form of a float.
void floatFieldOf(benchmark::State& state) {
  const std::vector<double> values = spectrumLikeValues();
  // Loses nothing, as the values were scaled as floats, and stays outside the timed loop.
  std::vector<float> floats(values.begin(), values.end());
  char text[kMaxNumberText];
  for (auto _ : state) {
    for (const float v : floats) benchmark::DoNotOptimize(formatFloatField(text, v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(floats.size()));
}

BENCHMARK(scientificOf<field>)->Name("ScientificField14e5");
BENCHMARK(floatFieldOf)->Name("FloatField");
BENCHMARK(scientificOf<formatScientificExact>)->Name("ScientificExactReference");

}  // namespace
}  // namespace tavelo
