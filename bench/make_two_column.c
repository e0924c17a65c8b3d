/* Writes a benchmark input in the form real files have: three header lines (T:, C:, U:),
 * then LINES data lines of a time column (seconds at 1000 Hz) and a value column, six
 * decimals each, tab-separated. A C program, as a script would take minutes over 2^26
 * lines. PATH "-" is standard output, so that a large input can go to Tavelo through a
 * pipe without a file of gigabytes.
 * Usage: make_two_column LINES PATH */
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

/* Appends VALUE with six decimals (rounded half away from zero) at P; returns the end.
 * printf would take most of the program's time over 2^26 lines. */
static char* put_fixed6(char* p, double value) {
  if (value < 0) {
    *p++ = '-';
    value = -value;
  }
  const uint64_t scaled = (uint64_t)(value * 1e6 + 0.5);
  uint64_t whole = scaled / 1000000;
  uint32_t fraction = (uint32_t)(scaled % 1000000);
  char digits[24];
  int n = 0;
  do {
    digits[n++] = (char)('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (n > 0) *p++ = digits[--n];
  *p++ = '.';
  for (int k = 5; k >= 0; --k) {
    p[k] = (char)('0' + fraction % 10);
    fraction /= 10;
  }
  return p + 6;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_two_column LINES PATH\n");
    return 2;
  }
  const long lines = atol(argv[1]);
  FILE* out = strcmp(argv[2], "-") == 0 ? stdout : fopen(argv[2], "w");
  if (out == NULL) return 1;
  static char buffer[1 << 20];
  setvbuf(out, buffer, _IOFBF, sizeof buffer);
  fputs("T: benchmark signal\nC: time\tstrain\nU: s\tm/m\n", out);
  char line[64];
  for (long n = 0; n < lines; ++n) {
    const double v = sin(n * 0.01) + 0.5 * sin(n * 0.37) + 0.2 * uniform();
    char* p = put_fixed6(line, n / 1000.0);
    *p++ = '\t';
    p = put_fixed6(p, v);
    *p++ = '\n';
    fwrite(line, 1, (size_t)(p - line), out);
  }
  return fclose(out) == 0 ? 0 : 1;
}
