#pragma once

// The sampling frequency that a line of an instrument's preamble gives (see
// table_reader.h for what a preamble is).
//
// The line is a key, a separator (a comma, semicolon, tab, '=' or ':', or blanks before
// the number) and a number with an optional unit after it or in brackets after the key:
// - the sampling interval: "Sample Interval", "Sampling Interval", "Sample Period",
//   "XInc", "X Increment", "dt", in s, ms, us (or µs), ns or ps (seconds without a unit);
// - the sampling rate: "Sampling Rate", "Sample Rate", "Sampling Frequency", "fs", in Hz,
//   kHz, MHz, GHz or samples per second (S/s, Sa/s, sps, each with k, M or G before it;
//   hertz without a unit).
// Keys are matched without regard to case, blanks, underscores, hyphens and points, and
// quotes around the key or value are dropped: "Sample Interval,1.000000e-04,s",
// "Sampling Rate;10 kHz", "dt = 0.001 s", "\"XInc\",\"1e-4\"" and "fs [Hz]: 1000" all
// count. The number is read as table_number.h reads a field, with the decimal comma when
// `decimalComma` is set.

#include <string_view>

namespace tavelo {

// The frequency in hertz, or 0 when the line gives none: another key, no number, a unit
// of neither kind, or a value that gives no frequency above 0.
double preambleFrequency(std::string_view line, bool decimalComma);

}  // namespace tavelo
