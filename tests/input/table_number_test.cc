/*
 * Checks the conversion of field texts to doubles, mostly bit for bit: whole fields, scans that
 * stop where the number ends, clock times, and the count of printed decimals. Tables of rows fix
 * the edge cases. Random texts from fixed seeds are then compared with a reference, which is
 * `strtod` for whole fields and the plain scan for the scan that takes eight digits at a time. One
 * test puts numbers right before an unreadable page, to show that nothing past the text is loaded.
 */
#include "input/table_number.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <tuple>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/named_case.h"

namespace tavelo {
namespace {

using test::PrintTo;

// `value` counts when `status` is kNumber. In the other rows it is a filler, and the test expects
// the output to be left as it was.
struct Case {
  const char* name;
  std::string text;
  bool decimalComma;
  NumberStatus status;
  double value;  // when a number: compared bit for bit, so -0 differs from 0
};

class TableNumber : public testing::TestWithParam<Case> {};

TEST_P(TableNumber, ReadsTheWholeFieldOrNothing) {
  const Case& c = GetParam();
  // No row has this value, so a reader that writes 0 or half a number before it fails is caught.
  constexpr double kUntouched = 12345.0;
  double value = kUntouched;
  EXPECT_EQ(readTableNumber(c.text, c.decimalComma, value), c.status);
  const double expected = c.status == NumberStatus::kNumber ? c.value : kUntouched;
  // Compared as bits, because == holds -0.0 and 0.0 to be equal and would miss a lost sign.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << value;
}

// Short names for the rows: kComma marks the ones read with a decimal comma.
constexpr bool kComma = true;
constexpr NumberStatus kNumber = NumberStatus::kNumber;
constexpr NumberStatus kNot = NumberStatus::kNotNumber;

// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one, 2^53. The
// two ends of the range differ: 1e-400 is a number, zero with its sign, but 1e309 is kOutOfRange.
// The exponent alone does not decide: 0.00001e314 is 1e309 and out of range, while 0e999999 is 0.
// DecimalCommaLongField puts 80 zeros before the 1, so 10^-81 times 10^80 gives 0.1.
INSTANTIATE_TEST_SUITE_P(
    Fields, TableNumber,
    testing::Values(
        Case{"Plain", "0.2576", false, kNumber, 0.2576}, Case{"Negative", "-0.5187", false, kNumber, -0.5187},
        Case{"PlusSign", "+1e3", false, kNumber, 1000.0}, Case{"TrailingPoint", "-2.", false, kNumber, -2.0},
        Case{"LeadingPoint", ".5", false, kNumber, 0.5}, Case{"Exponent", "2.5E-2", false, kNumber, 0.025},
        Case{"ExponentWithPlus", "1e+2", false, kNumber, 100.0}, Case{"LeadingZeros", "0010", false, kNumber, 10.0},
        Case{"NeedsDoublePrecision", "0.1000000000000000055511151231257827", false, kNumber, 0.1},
        Case{"HalfwayBetweenDoublesRoundsToEven", "9007199254740993", false, kNumber, 9007199254740992.0},
        Case{"LargestDouble", "1.7976931348623157e308", false, kNumber, std::numeric_limits<double>::max()},
        Case{"SmallestSubnormal", "4.9406564584124654e-324", false, kNumber, std::numeric_limits<double>::denorm_min()},
        // The exact fast path and its edges: 2^53 with 10^22 inside, one more digit or
        // one more power of ten beside it.
        Case{"FastPathLargestSignificand", "9007199254740992e22", false, kNumber, 9007199254740992e22},
        Case{"FastPathLargestPower", "1e22", false, kNumber, 1e22},
        // 20 digits overflow the gathered integer: the value must not wrap (2^64 + 1 is 1).
        Case{"TwentyDigitsDoNotWrap", "18446744073709551617", false, kNumber, 18446744073709551616.0},
        Case{"TwentyDigitsWithAFraction", "1844674407370955161.7", false, kNumber, 1844674407370955161.7},
        Case{"NanUpperCase", "NAN", false, kNot, 0.0}, Case{"NanMixedCase", "nAn", false, kNot, 0.0},
        Case{"BeyondTheFastPathPower", "1e23", false, kNumber, 1e23},
        Case{"FastPathSmallestPower", "1e-22", false, kNumber, 1e-22},
        Case{"BeyondTheFastPathSmallPower", "1e-23", false, kNumber, 1e-23},
        Case{"TwentyOneDigits", "123456789012345678901", false, kNumber, 123456789012345678901.0},
        Case{"LeadingZerosAreNotSignificant", "0.0000000000000000000000000123", false, kNumber, 1.23e-26},
        Case{"NegativeZero", "-0", false, kNumber, -0.0}, Case{"BelowRangeIsZero", "1e-400", false, kNumber, 0.0},
        Case{"BelowRangeNegativeIsNegativeZero", "-1e-400", false, kNumber, -0.0},
        Case{"ZeroWithHugeExponent", "0e999999", false, kNumber, 0.0},
        Case{"BeyondRange", "1e309", false, NumberStatus::kOutOfRange, 0.0},
        Case{"BeyondRangeNegative", "-2e308", false, NumberStatus::kOutOfRange, 0.0},
        Case{"ManyDigitsBeyondRange", "0.00001e314", false, NumberStatus::kOutOfRange, 0.0},
        Case{"TrailingText", "1.5abc", false, kNot, 0.0}, Case{"ExponentWithoutDigits", "1e", false, kNot, 0.0},
        Case{"ExponentSignOnly", "1e+", false, kNot, 0.0}, Case{"Hexadecimal", "0x10", false, kNot, 0.0},
        Case{"NaN", "NaN", false, kNot, 0.0}, Case{"LowerNan", "nan", false, kNot, 0.0},
        Case{"NA", "NA", false, kNot, 0.0}, Case{"Infinity", "inf", false, kNot, 0.0},
        Case{"Empty", "", false, kNot, 0.0}, Case{"SignOnly", "-", false, kNot, 0.0},
        Case{"PointOnly", ".", false, kNot, 0.0}, Case{"TwoSigns", "+-1", false, kNot, 0.0},
        Case{"LeadingBlank", " 1", false, kNot, 0.0}, Case{"TrailingBlank", "1 ", false, kNot, 0.0},
        Case{"CommaWithoutDecimalComma", "0,5", false, kNot, 0.0},
        Case{"DecimalComma", "0,2576", kComma, kNumber, 0.2576},
        Case{"DecimalCommaExponent", "-1,25e-1", kComma, kNumber, -0.125},
        Case{"DecimalCommaPointIsNoMark", "0.5", kComma, kNot, 0.0},
        Case{"DecimalCommaThousands", "1.000,5", kComma, kNot, 0.0},
        Case{"DecimalCommaLongField", "0," + std::string(80, '0') + "1e80", kComma, kNumber, 0.1}),
    test::RowName());

// Against the C library's correctly rounded conversion, on random decimal texts of every
// length and exponent.
TEST(TableNumber, EqualsStrtodOnRandomTexts) {
  // The fixed seed makes a failure come back in the next run, with the same texts.
  std::mt19937_64 random(7);
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    // 10^19 still fits into 64 bits and keeps the integer to at most 19 digits.
    const unsigned long long mantissa = random() % 10000000000000000000ull;
    // From -330 to 309. With up to 19 digits before it, the exponent reaches past the largest
    // double at one end and into the subnormals at the other.
    const int exponent = static_cast<int>(random() % 640) - 330;
    std::snprintf(text, sizeof text, "%.*llue%d", digits, mantissa, exponent);
    double value = 0.0;
    const NumberStatus status = readTableNumber(text, false, value);
    const double reference = std::strtod(text, nullptr);
    // `strtod` gives an infinity when the text is beyond the range; the reader reports that as a
    // status instead.
    if (std::isinf(reference)) {
      ASSERT_EQ(status, NumberStatus::kOutOfRange) << text;
    } else {
      ASSERT_EQ(status, NumberStatus::kNumber) << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(reference)) << text;
    }
  }
}

// The texts the exact fast path takes: fixed-point numbers of up to 19 digits.
TEST(TableNumber, FixedPointEqualsStrtod) {
  std::mt19937_64 random(8);
  char text[64];
  for (int i = 0; i < 1000000; ++i) {
    // 1 to 19 digits, and a `fraction` from 0 to three more than that. The surplus makes texts
    // with all digits after the point more frequent.
    const int digits = 1 + static_cast<int>(random() % 19);
    const int fraction = static_cast<int>(random() % static_cast<unsigned>(digits + 4));
    // `digits` digits, leading zeros and all, the point `fraction` digits from the end.
    const unsigned long long integer = random() % 10000000000000000000ull;
    // Padded to exactly 19 characters, so the last `digits` of them can be cut out below, leading
    // zeros included.
    std::snprintf(text, sizeof text, "%019llu", integer);
    const std::string_view all(text + 19 - digits, static_cast<std::size_t>(digits));
    // Held at 0 when `fraction` exceeds the digits, so the point then stands in front. For the
    // digits 00417 a fraction of 2 gives "004.17", 0 gives "00417." and 5 or more gives ".00417".
    const std::size_t point = static_cast<std::size_t>(std::max(0, digits - fraction));
    std::string fixed(random() % 2 ? "-" : "");
    fixed.append(all.substr(0, point)).append(".").append(all.substr(point));
    double value = 0.0;
    ASSERT_EQ(readTableNumber(fixed, false, value), NumberStatus::kNumber) << fixed;
    // `strtod` takes the decimal mark from the locale; a program starts in the "C" locale, where
    // it is the point.
    const double reference = std::strtod(fixed.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(reference)) << fixed;
  }
}

// The scan that takes eight digits at a time against the one that takes one: the same
// status, end and value bit for bit, with and without readable bytes after the field.
void expectScansAgree(std::string_view text, std::size_t fieldLength, bool decimalComma, const std::string& where) {
  // `fieldLength` must not exceed the size of `text`. What lies between the two is readable but is
  // no part of the field.
  const char* const first = text.data();
  const char* const last = first + fieldLength;
  // All three outputs start from the same value, so scans that find no number and write nothing
  // agree as well.
  double plainValue = 12345.0;
  const NumberScan plain = scanTableNumberPlain(first, last, decimalComma, plainValue);
  double fastValue = 12345.0;
  // This call knows the field's end and nothing of the bytes after it. The call below is also told
  // how far it may read, which lets it load past the field, but those bytes must not change the
  // result.
  const NumberScan fast = scanTableNumber(first, last, decimalComma, fastValue);
  double readValue = 12345.0;
  const NumberScan read = scanTableNumber(first, last, first + text.size(), decimalComma, readValue);
  for (const auto& [scan, value, how] :
       {std::tuple{fast, fastValue, "alone"}, std::tuple{read, readValue, "read on"}}) {
    // An ASSERT in a helper ends the helper and not the test that called it, so the callers' loops
    // go on to the next text. `where` therefore has to identify the text.
    ASSERT_EQ(scan.status, plain.status) << where << ' ' << how;
    // Compared as distances from the start, since a failure would print a char pointer as text and
    // not as a position.
    ASSERT_EQ(scan.end - first, plain.end - first) << where << ' ' << how;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(plainValue)) << where << ' ' << how;
  }
}

// A scan may stop inside the field, unlike readTableNumber, which takes the whole field or
// nothing: "2.5x" gives 2.5 with its end at 3. The sign and the mark count towards `end`.
struct ScanCase {
  const char* name;
  std::string field;   // the number's field
  std::string after;   // bytes after the field that may be read but are no part of it
  std::ptrdiff_t end;  // where the number ends in the field, 0 when there is none
  double value;        // compared bit for bit when there is a number
};

class TableNumberScan : public testing::TestWithParam<ScanCase> {};

TEST_P(TableNumberScan, TakesEightDigitsAtATimeAsOneAtATime) {
  const ScanCase& c = GetParam();
  // Short of the text's end, and far from it (where sixteen bytes and more can be read),
  // with blanks or digits read on.
  for (const std::string& more : {std::string(), std::string(32, ' '), std::string(32, '7')}) {
    // The same field is followed by nothing more, by blanks and by sevens. A scan that counted
    // digits past the field would pass with the blanks and fail with the sevens.
    const std::string text = c.field + c.after + more;
    expectScansAgree(text, c.field.size(), false, c.name);
    double value = 12345.0;
    // The comparison above shows that the scans agree; this call holds the result against the row,
    // so an error common to both is found too.
    const NumberScan scan =
        scanTableNumber(text.data(), text.data() + c.field.size(), text.data() + text.size(), false, value);
    // Goes on with the next tail: without a number there is no end or value to compare.
    if (c.end == 0) {
      EXPECT_EQ(scan.status, NumberStatus::kNotNumber);
      continue;
    }
    ASSERT_EQ(scan.status, NumberStatus::kNumber);
    EXPECT_EQ(scan.end - text.data(), c.end);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value)) << value;
  }
}

// The digit counts lie around 8, 16 and 19, where a scan by eights changes its steps. Slash and
// colon are the neighbours of 0 and 9 in ASCII, so a digit test that is off by one takes them in.
// "\xB0" "C" is split because C is a hex digit, "\0" "45" because 4 and 5 are octal ones, and the
// zero byte needs the explicit length 3 to get into the string. 9007199.254740993 has 16 digits
// that as an integer exceed 2^53, so a double cannot hold them exactly.
INSTANTIATE_TEST_SUITE_P(
    Fields, TableNumberScan,
    testing::Values(
        ScanCase{"OneDigit", "7", ",8,9", 1, 7.0}, ScanCase{"SevenDigits", "1234567", ",", 7, 1234567.0},
        ScanCase{"EightDigits", "12345678", ",", 8, 12345678.0},
        ScanCase{"NineDigits", "123456789", ",", 9, 123456789.0},
        ScanCase{"SixteenDigits", "1234567890123456", ",", 16, 1234567890123456.0},
        ScanCase{"SeventeenDigits", "12345678901234567", ",", 17, 12345678901234567.0},
        ScanCase{"NineteenDigits", "1234567890123456789", ",", 19, 1234567890123456789.0},
        ScanCase{"NineteenDigitsWithAPoint", "1.234567890123456789", ",", 20, 1.234567890123456789},
        ScanCase{"EightDecimals", "0.12345678", "\n", 10, 0.12345678},
        ScanCase{"NineDecimals", "-0.123456789", "\n", 12, -0.123456789},
        ScanCase{"EightAndEight", "12345678.87654321", ",", 17, 12345678.87654321},
        ScanCase{"SignalValue", "-0.005127", ",0.007385", 9, -0.005127}, ScanCase{"PlusSign", "+0.5", ",", 4, 0.5},
        ScanCase{"NegativeZero", "-0.000", ",", 6, -0.0},
        ScanCase{"LeadingZeros", "000000000000000000000000001.5", ",", 29, 1.5},
        ScanCase{"ZerosAfterThePoint", "0.00000000000000000000000015", ",", 28, 1.5e-25},
        ScanCase{"ExponentAfterEightDigits", "12345678e-3", ",", 11, 12345.678},
        ScanCase{"ExponentAfterADigit", "5E+2", ",", 4, 500.0}, ScanCase{"PointThenExponent", "1.e3", ",", 4, 1000.0},
        ScanCase{"LeadingPoint", ".25", ",", 3, 0.25},
        // Digits right after the field's end belong to the next field or line.
        ScanCase{"DigitsReadOnAreNoPart", "12", "345678901234", 2, 12.0},
        ScanCase{"FractionStopsAtTheEnd", "0.1234", "56789012", 6, 0.1234},
        ScanCase{"MarkReadOnIsNoPart", "3", ".25", 1, 3.0}, ScanCase{"ExponentReadOnIsNoPart", "3", "e5", 1, 3.0},
        // Bytes of every kind right after the digits, within the eight loaded.
        ScanCase{"SlashAfterDigits", "123", "/45", 3, 123.0}, ScanCase{"ColonAfterDigits", "123", ":45", 3, 123.0},
        ScanCase{"HighByteAfterDigits", "123",
                 "\xB0"
                 "C",
                 3, 123.0},
        ScanCase{"NulAfterDigits", std::string("123"),
                 std::string("\0"
                             "45",
                             3),
                 3, 123.0},
        ScanCase{"NoDigits", "-", "123", 0, 0.0}, ScanCase{"PointOnly", ".", "5", 0, 0.0},
        ScanCase{"EmptyField", "", "12345678", 0, 0.0},
        ScanCase{"SixteenDigitsAboveTwoTo53", "9007199.254740993", ",", 17, 9007199.254740993},
        ScanCase{"FifteenDigitsPointed", "1234567.12345678", ",", 16, 1234567.12345678},
        ScanCase{"NineWholeDigitsPointed", "123456789.5", ",", 11, 123456789.5},
        ScanCase{"NineDecimalsPointed", "1.123456789", ",", 11, 1.123456789},
        ScanCase{"TrailingPointAlone", "-7.", ",", 3, -7.0}, ScanCase{"DecimalsThenExponent", "2.5e-3", ",", 6, 0.0025},
        ScanCase{"DecimalsThenUpperExponent", "2.5E3", ",", 5, 2500.0},
        ScanCase{"DecimalsThenLetter", "2.5x", ",", 3, 2.5}),
    test::RowName());

// Random fields of digits, marks, signs, exponents and other bytes, cut at random
// lengths with random bytes after them: both scans agree on every one.
TEST(TableNumberScan, AgreesWithThePlainScanOnRandomFields) {
  std::mt19937_64 random(11);
  // The first ten characters must stay the digits: `random() % 10` below relies on it. The
  // repeated 0 and 9 make those digits more frequent when the whole alphabet is drawn from.
  const std::string_view alphabet = "0123456789000999.,eE+- x/:;\xFF";
  std::string text;
  for (int i = 0; i < 300000; ++i) {
    const std::size_t length = random() % 40;
    text.clear();
    // In half of the texts three picks out of four are sure to be digits. With even picks, runs of
    // eight digits would be rare and the fast steps hardly used.
    const bool digitsMostly = random() % 2 == 0;
    for (std::size_t k = 0; k < length; ++k) {
      const std::size_t pick = digitsMostly && random() % 4 != 0 ? random() % 10 : random() % alphabet.size();
      text += alphabet[pick];
    }
    // Any length from 0 to the whole text, so the cut can fall in the middle of a number and leave
    // digits right after the field.
    const std::size_t field = length == 0 ? 0 : random() % (length + 1);
    // Every other one with room to read on past the field.
    if (random() % 2 == 0) text.append(24, alphabet[random() % alphabet.size()]);
    expectScansAgree(text, field, random() % 4 == 0, text + " cut at " + std::to_string(field));
  }
}

// A number that ends at the last byte of a page, with no readable page after it: the scan
// must load nothing past the text (else the test dies of a fault).
TEST(TableNumberScan, ReadsNothingPastTheText) {
  // Asked for at run time, because the page size differs between systems.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const base = static_cast<char*>(map);
  // The second page loses all access, so loading even one byte from it stops the process.
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  const char* const pageEnd = base + page;
  for (const std::string_view field : {"1", "-0.5", "12345678", "123456789", "0.1234567", "1234567.1234567", "1e5"}) {
    // Placed so that the field's last byte is the last of the readable page. There is no room for
    // a closing zero byte, so the scan has to go by the end it is given.
    char* const first = base + page - field.size();
    std::memcpy(first, field.data(), field.size());
    double value = 0.0;
    // `pageEnd` is both the field's end and the limit for reading, so a step that loads eight
    // bytes may be used only while eight are left: possible for "12345678", not for "-0.5".
    const NumberScan scan = scanTableNumber(first, pageEnd, pageEnd, false, value);
    ASSERT_EQ(scan.status, NumberStatus::kNumber) << field;
    EXPECT_EQ(scan.end, pageEnd) << field;
    // `strtod` needs a closing zero byte, which the copy in a string provides.
    EXPECT_EQ(value, std::strtod(std::string(field).c_str(), nullptr)) << field;
    // The same bytes once more through the function for whole fields, which is told of no bytes
    // after the field.
    EXPECT_EQ(readTableNumber(std::string_view(first, field.size()), false, value), NumberStatus::kNumber) << field;
  }
  munmap(map, 2 * page);
}

// `seconds` counts when `number` is true; the refused rows hold 0.0 as a filler.
struct TimeCase {
  const char* name;
  std::string text;
  bool decimalComma;
  bool number;
  double seconds;
};

class TimeValue : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeValue, ReadsSecondsAndClockTimes) {
  const TimeCase& c = GetParam();
  // No row expects -1, so a value written by a refused reading would show.
  double value = -1.0;
  EXPECT_EQ(readTimeValue(c.text, c.decimalComma, value) == NumberStatus::kNumber, c.number);
  EXPECT_EQ(value, c.number ? c.seconds : -1.0);
}

// Two parts are minutes and seconds, three are hours, minutes and seconds: 12:30.5 is 720 + 30.5 =
// 750.5, and 1:02:03 is 3600 + 120 + 3 = 3723. The first part may be large, as in 100:00:00, but
// after an hour, minutes and seconds stay below 60. A single digit of seconds, a sign, an empty
// part or an exponent makes the text no time.
INSTANTIATE_TEST_SUITE_P(Fields, TimeValue,
                         testing::Values(TimeCase{"Seconds", "0.001", false, true, 0.001},
                                         TimeCase{"HoursMinutesSeconds", "1:02:03", false, true, 3723.0},
                                         TimeCase{"WithMilliseconds", "0:00:01.250", false, true, 1.25},
                                         TimeCase{"MinutesSeconds", "12:30.5", false, true, 750.5},
                                         TimeCase{"LongHours", "100:00:00", false, true, 360000.0},
                                         TimeCase{"DecimalCommaFraction", "0:00:01,5", true, true, 1.5},
                                         TimeCase{"OneDigitSeconds", "1:02:3", false, false, 0.0},
                                         TimeCase{"SixtyMinutes", "1:60:00", false, false, 0.0},
                                         TimeCase{"SixtySeconds", "1:00:60", false, false, 0.0},
                                         TimeCase{"FourParts", "1:02:03:04", false, false, 0.0},
                                         TimeCase{"EmptyPart", ":02:03", false, false, 0.0},
                                         TimeCase{"SignedPart", "-1:02:03", false, false, 0.0},
                                         TimeCase{"ExponentInSeconds", "1:02e1", false, false, 0.0},
                                         TimeCase{"Word", "noon", false, false, 0.0},
                                         TimeCase{"HoursWithMilliseconds", "6:00:00.001", false, true,
                                                  21600.0 + 0.001}),
                         test::RowName());

// The result is the place of the last printed digit as a power of ten, negated. 1.5e-3 has one
// digit after the mark and the exponent -3, so 1 + 3 = 4, the same as for 0.0015. 15E+1 gives 0 -
// 1 = -1, since its last digit stands for tens. Clock times count the digits after the mark of
// their seconds.
TEST(PrintedDecimals, AreTheDigitsAfterTheMarkLessTheExponent) {
  EXPECT_EQ(printedDecimals("0.0015", false), 4);
  EXPECT_EQ(printedDecimals("0,0015", true), 4);
  EXPECT_EQ(printedDecimals("0.0015", true), 0);  // the point is no mark there
  EXPECT_EQ(printedDecimals("1.5e-3", false), 4);
  EXPECT_EQ(printedDecimals("15E+1", false), -1);
  EXPECT_EQ(printedDecimals("1e3", false), -3);
  EXPECT_EQ(printedDecimals("12", false), 0);
  EXPECT_EQ(printedDecimals("-2.", false), 0);
  EXPECT_EQ(printedDecimals("1:02:03.25", false), 2);
  EXPECT_EQ(printedDecimals("6:00:00.001", false), 3);
}

}  // namespace
}  // namespace tavelo
