/* The quick C peer of a batch run, for measurement only: the input mapped into memory, a
   hand-written parser for one column, a single-precision real-input transform by the
   system's FFT library, a hand-written formatter into a reused buffer. The same work as a
   run without options: column COLUMN of every data line (lines with ':' as their second
   character are header lines), zeros up to the next power of two, one transform, and one
   line of six numbers with six significant digits per frequency 0 .. N/2.
   Usage: peer_quick INPUT OUTPUT COLUMN FREQUENCY */
#include <fcntl.h>
#include <fftw3.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

static int isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

/* A decimal with an optional sign, fraction and exponent; *end is where it stops. */
static float parseNumber(const char* p, const char* last, const char** end) {
  int negative = 0;
  if (p < last && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t digits = 0;
  int scale = 0;
  for (; p < last && *p >= '0' && *p <= '9'; ++p) digits = digits * 10 + (uint64_t)(*p - '0');
  if (p < last && *p == '.') {
    for (++p; p < last && *p >= '0' && *p <= '9'; ++p, --scale) digits = digits * 10 + (uint64_t)(*p - '0');
  }
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    int negativeExponent = 0, exponent = 0;
    if (p < last && (*p == '-' || *p == '+')) negativeExponent = *p++ == '-';
    for (; p < last && *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
    scale += negativeExponent ? -exponent : exponent;
  }
  *end = p;
  double value = (double)digits;
  if (scale > 22 || scale < -22) {
    value *= pow(10.0, scale);
  } else {
    value = scale >= 0 ? value * kPowers[scale] : value / kPowers[-scale];
  }
  return (float)(negative ? -value : value);
}

static const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* 10^e for e in -60 .. 60 (the range of a float's six-digit scaling). */
static double powerOfTen(int e) { return e >= 0 ? (e <= 22 ? kPowers[e] : pow(10.0, e)) : 1.0 / powerOfTen(-e); }

/* " d.ddddde+XXX" with its sign: 14 characters. */
static char* formatField(char* out, float f) {
  double v = f;
  out[0] = ' ';
  out[1] = ' ';
  if (v < 0) {
    out[1] = '-';
    v = -v;
  }
  int exponent = 0;
  uint32_t digits = 0;
  if (v != 0.0 && v <= 3.5e38) {
    int binary;
    frexp(v, &binary);
    exponent = ((binary - 1) * 78913) >> 18; /* floor((binary - 1) * log10(2)) */
    digits = (uint32_t)(v * powerOfTen(5 - exponent) + 0.5);
    if (digits >= 1000000) {
      ++exponent;
      digits = (uint32_t)(v * powerOfTen(5 - exponent) + 0.5);
    }
  }
  out[2] = (char)('0' + digits / 100000);
  out[3] = '.';
  const uint32_t rest = digits % 100000;
  out[4] = (char)('0' + rest / 10000);
  memcpy(out + 5, kPairs + 2 * (rest / 100 % 100), 2);
  memcpy(out + 7, kPairs + 2 * (rest % 100), 2);
  out[9] = 'e';
  out[10] = exponent < 0 ? '-' : '+';
  const int e = exponent < 0 ? -exponent : exponent;
  out[11] = (char)('0' + e / 100);
  memcpy(out + 12, kPairs + 2 * (e % 100), 2);
  return out + 14;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: peer_quick INPUT OUTPUT COLUMN FREQUENCY\n");
    return 2;
  }
  const int column = atoi(argv[3]);
  const float fs = strtof(argv[4], NULL);
  const int in = open(argv[1], O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return 1;
  const size_t size = (size_t)info.st_size;
  const char* text = size ? mmap(NULL, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0) : "";
  if (text == MAP_FAILED) return 1;
  const char* const last = text + size;

  size_t count = 0, capacity = size / 8 + 16;
  float* values = malloc(capacity * sizeof *values);
  for (const char* p = text; p < last;) {
    const char* lineEnd = memchr(p, '\n', (size_t)(last - p));
    if (!lineEnd) lineEnd = last;
    if (lineEnd - p < 2 || p[1] != ':') {
      const char* q = p;
      int field = 0;
      for (;;) {
        while (q < lineEnd && isSeparator(*q)) ++q;
        if (q == lineEnd || *q == '\r') break;
        if (++field == column) break;
        while (q < lineEnd && !isSeparator(*q)) ++q;
      }
      if (field == column) {
        const char* end;
        if (count == capacity) values = realloc(values, (capacity *= 2) * sizeof *values);
        values[count++] = parseNumber(q, lineEnd, &end);
      }
    }
    p = lineEnd + 1;
  }

  size_t n = 1;
  while (n < count) n *= 2;
  float* x = fftwf_malloc(n * sizeof *x);
  fftwf_complex* spectrum = fftwf_malloc((n / 2 + 1) * sizeof *spectrum);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d((int)n, x, spectrum, FFTW_ESTIMATE);
  memcpy(x, values, count * sizeof *x);
  memset(x + count, 0, (n - count) * sizeof *x);
  free(values);
  fftwf_execute(plan);

  FILE* out = fopen(argv[2], "wb");
  if (!out) return 1;
  fprintf(out, "T: Fast Fourier Transform\r\nS: sampling frequency = %gHz\r\n", fs);
  fprintf(out, "C: frequency Mag Power Area Real Imag\r\n");
  fprintf(out, "U: *hertz* *unit* *unit_unit* *unit_sec* *unit* *j_unit* \r\n");
  fflush(out);
  const int fd = fileno(out);
  enum { kBuffer = 1 << 20, kLine = 6 * 14 + 2 };
  char* buffer = malloc(kBuffer);
  char* o = buffer;
  const float nf = (float)n;
  for (size_t r = 0; r <= n / 2; ++r) {
    const float re = spectrum[r][0] / nf, im = spectrum[r][1] / nf;
    const double m = sqrt((double)im * im + (double)re * re);
    const float mag = (float)m;
    o = formatField(o, (float)((double)r * fs / nf));
    o = formatField(o, mag);
    o = formatField(o, (float)(m * mag));
    o = formatField(o, (float)(mag * (double)nf / fs));
    o = formatField(o, re);
    o = formatField(o, im);
    *o++ = '\r';
    *o++ = '\n';
    if (buffer + kBuffer - o < kLine) {
      if (write(fd, buffer, (size_t)(o - buffer)) != o - buffer) return 1;
      o = buffer;
    }
  }
  if (o > buffer && write(fd, buffer, (size_t)(o - buffer)) != o - buffer) return 1;
  fclose(out);
  fftwf_destroy_plan(plan);
  fftwf_free(x);
  fftwf_free(spectrum);
  return 0;
}
