/* The plain C peer of a batch run, for measurement only: fgets + strtof for one column,
   a single-precision transform by the system's FFT library, fprintf "%14.5e" for the six
   columns of every line. Usage: peer_plain INPUT OUTPUT FREQUENCY */
#include <fftw3.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: peer_plain INPUT OUTPUT FREQUENCY\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "r");
  if (!in) return 1;
  const float fs = strtof(argv[3], NULL);
  size_t count = 0, capacity = 1024;
  float* values = malloc(capacity * sizeof *values);
  char line[1500];
  while (fgets(line, sizeof line, in)) {
    if (line[0] != '\0' && line[1] == ':') continue;
    char* end;
    const float v = strtof(line, &end);
    if (end == line) continue;
    if (count == capacity) values = realloc(values, (capacity *= 2) * sizeof *values);
    values[count++] = v;
  }
  fclose(in);
  size_t n = 1;
  while (n < count) n *= 2;
  fftwf_complex* x = fftwf_malloc(n * sizeof *x);
  for (size_t i = 0; i < n; ++i) {
    x[i][0] = i < count ? values[i] : 0.0f;
    x[i][1] = 0.0f;
  }
  free(values);
  fftwf_plan plan = fftwf_plan_dft_1d((int)n, x, x, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_execute(plan);
  FILE* out = fopen(argv[2], "w");
  if (!out) return 1;
  fprintf(out, "T: Fast Fourier Transform\r\nS: sampling frequency = %gHz\r\n", fs);
  fprintf(out, "C: frequency Mag Power Area Real Imag\r\n");
  fprintf(out, "U: *hertz* *unit* *unit_unit* *unit_sec* *unit* *j_unit* \r\n");
  const float nf = (float)n;
  for (size_t r = 0; r <= n / 2; ++r) {
    const float re = x[r][0] / nf, im = x[r][1] / nf;
    const double m = sqrt((double)im * im + (double)re * re);
    const float mag = (float)m;
    fprintf(out, "%14.5e%14.5e%14.5e%14.5e%14.5e%14.5e\r\n", (float)((double)r * fs / nf), mag, (float)(m * mag),
            (float)(mag * (double)nf / fs), re, im);
  }
  fclose(out);
  fftwf_destroy_plan(plan);
  fftwf_free(x);
  return 0;
}
