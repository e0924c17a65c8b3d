/* Writes a benchmark input of eight channels: a header, then LINES data lines of a
 * broadband force and seven responses to it, each through a short filter of its own
 * with a little noise of its own, six decimals each, comma-separated. A C program, as a
 * script would take minutes over 2^23 lines. PATH "-" is standard output, so that 2^26
 * lines can go to Tavelo through a pipe without a file of gigabytes.
 * Usage: make_channels LINES PATH */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t state = 88172645463325252ull;

/* xorshift64: uniform in [-0.5, 0.5). */
static double uniform(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return (double)(state >> 11) / 9007199254740992.0 - 0.5;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_channels LINES PATH\n");
    return 2;
  }
  const long lines = atol(argv[1]);
  FILE* out = strcmp(argv[2], "-") == 0 ? stdout : fopen(argv[2], "w");
  if (out == NULL) return 1;
  static char buffer[1 << 20];
  setvbuf(out, buffer, _IOFBF, sizeof buffer);
  fputs("T: benchmark channels\nC: force,a1,a2,a3,a4,a5,a6,a7\nU: N,m/s^2,m/s^2,m/s^2,m/s^2,m/s^2,m/s^2,m/s^2\n", out);
  double history[8] = {0};
  for (long n = 0; n < lines; ++n) {
    const double x = uniform() + 0.3 * sin(n * 0.0731);
    for (int k = 7; k > 0; --k) history[k] = history[k - 1];
    history[0] = x;
    fprintf(out, "%.6f", x);
    for (int c = 1; c < 8; ++c) {
      const double y = 0.4 * c * history[0] - 0.3 * history[c] + 0.2 * history[1] + 0.02 * uniform();
      fprintf(out, ",%.6f", y);
    }
    fputc('\n', out);
  }
  return fclose(out) == 0 ? 0 : 1;
}
